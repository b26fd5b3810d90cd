// Files and folders made fresh and removed without following a link (platform/private_files.h).
#include <windows.h>

#include <io.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Check.h"
#include "platform/private_files.h"
#include "platform/win_text.h"

namespace {

std::string TempFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, buffer);
    std::string folder = platform::win::Narrow(std::wstring(buffer, length));
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesW(platform::win::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Read(const std::string& path) {
    std::ifstream in(std::filesystem::path(platform::win::Widen(path)));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(std::filesystem::path(platform::win::Widen(path))) << text;
}

}  // namespace

void CheckPrivateFiles() {
    std::string error;
    const std::string parent = platform::MakeFreshFolder(TempFolder(), "yc-", &error);
    check::Expect(!parent.empty(), "a fresh folder is made: " + error);
    const std::string other = platform::MakeFreshFolder(TempFolder(), "yc-", &error);
    check::Expect(!other.empty() && other != parent, "a second fresh folder has another name");

    const std::string file = parent + "\\fresh.txt";
    const int fd = platform::CreateFreshFile(file, 0640, &error);
    check::Expect(fd >= 0, "a fresh file is made: " + error);
    if (fd >= 0) {
        check::Expect(::_write(fd, "new", 3) == 3, "the fresh file takes bytes");
        ::_close(fd);
    }
    check::Expect(platform::CreateFreshFile(file, 0640, &error) < 0, "a name that is taken is refused");
    check::Expect(Read(file) == "new", "the file under the taken name is as it was");

    const int reopened = platform::OpenPlainFile(file, true, &error);
    check::Expect(reopened >= 0, "a plain file opens again: " + error);
    if (reopened >= 0) {
        ::_write(reopened, "+", 1);
        ::_close(reopened);
    }
    check::Expect(Read(file) == "new+", "an append goes to the end");
    check::Expect(platform::OpenPlainFile(parent, false, &error) < 0, "a folder is not a plain file");

    const std::string temporary = parent + "\\temporary.txt";
    Write(temporary, "replacement");
    check::Expect(platform::ReplaceByRename(temporary, file, &error), "a rename replaces the file: " + error);
    check::Expect(Read(file) == "replacement" && !Exists(temporary), "the file holds the new bytes");

    // A folder link inside the tree points to the other folder: removed as itself.
    Write(other + "\\kept.txt", "kept");
    const std::string link = parent + "\\link";
    if (::CreateSymbolicLinkW(platform::win::Widen(link).c_str(), platform::win::Widen(other).c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        check::Pass("a folder link was planted");
    else
        check::Skip("a folder link inside the tree", "this system makes none here");
    ::CreateDirectoryW(platform::win::Widen(parent + "\\inner").c_str(), nullptr);
    Write(parent + "\\inner\\part", "part");
    check::Expect(platform::RemoveTree(parent, &error), "the tree is removed: " + error);
    check::Expect(!Exists(parent), "nothing is left of the tree");
    check::Expect(Read(other + "\\kept.txt") == "kept", "what a link pointed to is untouched");
    check::Expect(platform::RemoveTree(parent, &error), "removing what is not there succeeds");
    check::Expect(platform::RemoveTree(other, &error) && !Exists(other), "the other folder is removed");
    check::Expect(platform::ProcessRuns(static_cast<long long>(::GetCurrentProcessId())), "this process runs");
}
