/*
 * Checks, writes and removes a single desktop entry in an autostart folder. Each of the three
 * operations first makes sure through FolderExists that the folder is there, then works on the
 * path EntryPath builds; nothing is remembered between calls. Writing joins the program and its
 * arguments into one Exec line and replaces the entry in a single step.
 */
#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ErrnoText(const std::string& what, int code) {
    return what + ": (" + std::to_string(code) + ") " + std::strerror(code);
}

std::string EntryPath(const std::string& place, const std::string& name) { return place + "/" + name + ".desktop"; }

// An argument of an Exec line: quoted when it holds anything the launcher would split or
// expand; "%" is doubled everywhere, as field codes start with it.
std::string ExecArgument(const std::string& argument) {
    std::string escaped;
    // An empty argument is written as "", as the launcher would otherwise lose it and shift those
    // after it.
    bool needsQuotes = argument.empty();
    for (const char ch : argument) {
        // A percent sign alone asks for no quotes: 100% becomes 100%%, while 50% off becomes "50%%
        // off" because of its space.
        if (ch == '%') {
            escaped += "%%";
            continue;
        }
        if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", ch)) needsQuotes = true;
        // These four characters also set needsQuotes above, so an added backslash stands inside
        // quotes: a$b becomes "a\$b".
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    return needsQuotes ? "\"" + escaped + "\"" : escaped;
}

bool FolderExists(const std::string& place, std::string* error) {
    struct stat info {};
    // stat follows links, so a link to a folder is accepted as the place.
    if (::stat(place.c_str(), &info) != 0) {
        SetError(error, ErrnoText("autostart folder " + place, errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        SetError(error, "autostart folder " + place + ": not a folder");
        return false;
    }
    return true;
}

}  // namespace

std::string SystemAutostartPlace() { return "/etc/xdg/autostart"; }

bool AutostartEntryExists(const std::string& place, const std::string& name, bool* exists, std::string* error) {
    if (!FolderExists(place, error)) return false;
    struct stat info {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    // *exists is written only when the call returns true.
    if (::lstat(EntryPath(place, name).c_str(), &info) == 0) {
        *exists = true;
        return true;
    }
    if (errno != ENOENT) {
        SetError(error, ErrnoText(EntryPath(place, name), errno));
        return false;
    }
    *exists = false;
    return true;
}

bool WriteAutostartEntry(const std::string& place, const std::string& name, const std::string& program,
                         const std::vector<std::string>& arguments, std::string* error) {
    if (!FolderExists(place, error)) return false;
    std::string exec = ExecArgument(program);
    for (const std::string& argument : arguments) exec += " " + ExecArgument(argument);
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                             "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    // Written beside the entry and renamed over it: a reader never sees half an entry.
    const std::string path = EntryPath(place, name);
    // In the same folder, so the rename stays within one file system. A name like
    // demo.desktop.tmp1234 does not end in .desktop.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a full disk may show only now; the stream is therefore
        // tested after it.
        out.close();
        if (!out) {
            // The stream need not leave an errno; EIO then stands in, so the error text never
            // reports code 0.
            const int code = errno ? errno : EIO;
            std::remove(temporary.c_str());
            SetError(error, ErrnoText(path, code));
            return false;
        }
    }
    ::chmod(temporary.c_str(), 0644);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept before remove, which may change errno.
        const int code = errno;
        std::remove(temporary.c_str());
        SetError(error, ErrnoText(path, code));
        return false;
    }
    return true;
}

bool RemoveAutostartEntry(const std::string& place, const std::string& name, std::string* error) {
    if (!FolderExists(place, error)) return false;
    const std::string path = EntryPath(place, name);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        SetError(error, ErrnoText(path, errno));
        return false;
    }
    return true;
}

}  // namespace platform
