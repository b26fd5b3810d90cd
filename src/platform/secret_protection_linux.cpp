/*
 * Seals strings with libsodium's secretbox under a random key kept in the user's configuration
 * folder, and opens them again. Both directions initialise the library and then load the key;
 * sealing may create it, while opening fails when it is absent, since a new key could not open an
 * old value. A new key gets its final name through link, so processes that start together settle
 * on one key. The key is read from its file anew for each call and wiped from memory on return.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/secret_protection.h"

namespace platform {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr const char* kKeyFileName = "secret.key";

// The key leaves memory as soon as the call that needed it is done.
struct Key {
    std::array<unsigned char, kKeySize> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// kMissing is kept apart from kFailed because it alone may lead to a new key: a damaged or
// unreadable file must stay as it is and be reported, not be taken for a first use.
enum class KeyRead { kOk, kMissing, kFailed };
enum class KeyCreate { kCreated, kExists, kFailed };

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string SystemError(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// A relative or empty value is passed over, so the key's place does not depend on the working
// directory: XDG_CONFIG_HOME=conf with HOME=/home/a gives /home/a/.config/yingce.
std::optional<std::string> KeyFolder(std::string* error) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/yingce";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/yingce";
    SetError(error, "no configuration folder: neither XDG_CONFIG_HOME nor HOME names one");
    return std::nullopt;
}

// Missing folders are made private to the user.
bool MakeFolders(const std::string& folder, std::string* error) {
    // The search starts at 1 to skip the leading slash, so /home/a/.config is made as /home,
    // /home/a, /home/a/.config. In the last round slash is npos, for which substr gives the whole
    // path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetError(error, SystemError("cannot create the folder " + part, errno));
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

ssize_t ReadFully(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, buffer + total, size - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

bool WriteFully(int fd, const unsigned char* data, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t put = ::write(fd, data + total, size - total);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        total += static_cast<std::size_t>(put);
    }
    return true;
}

KeyRead ReadKeyFile(const std::string& path, Key& key, std::string* error) {
    // O_NOFOLLOW makes a symbolic link at this name an error other than ENOENT, hence kFailed and
    // no new key.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return KeyRead::kMissing;
        SetError(error, SystemError("cannot open the secret key " + path, errno));
        return KeyRead::kFailed;
    }
    // One byte more than a key, so that a file that is too long shows: with a 32-byte key a longer
    // file yields 33 and is refused like a short one.
    std::array<unsigned char, kKeySize + 1> buffer{};
    const ssize_t got = ReadFully(fd, buffer.data(), buffer.size());
    const int readError = errno;
    ::close(fd);
    const bool whole = got == static_cast<ssize_t>(kKeySize);
    if (whole) std::memcpy(key.bytes.data(), buffer.data(), kKeySize);
    sodium_memzero(buffer.data(), buffer.size());
    if (got < 0) SetError(error, SystemError("cannot read the secret key " + path, readError));
    if (got >= 0 && !whole)
        SetError(error, "the secret key " + path + " is damaged (not " + std::to_string(kKeySize) + " bytes)");
    return whole ? KeyRead::kOk : KeyRead::kFailed;
}

// Makes the new name itself durable, as fsync on the file need not cover its folder entry. Failure
// is ignored: the key is already written and usable.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The key is written whole under a temporary name and linked to its final name; link, unlike
// rename, never replaces a key that another process put there first.
KeyCreate CreateKeyFile(const std::string& folder, const std::string& path, Key& key, std::string* error) {
    std::string temp = folder + "/" + kKeyFileName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, SystemError("cannot create a file in " + folder, errno));
        return KeyCreate::kFailed;
    }
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // Permissions and contents are set and synced before the file gets its final name, so that a
    // crash does not leave half a key under that name.
    const bool written =
        ::fchmod(fd, 0600) == 0 && WriteFully(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked) {
        SyncFolder(folder);
        return KeyCreate::kCreated;
    }
    if (written && linkError == EEXIST) return KeyCreate::kExists;
    SetError(error, SystemError("cannot write the secret key " + path, written ? linkError : writeError));
    return KeyCreate::kFailed;
}

// Reads the user's key; with create, makes one when there is none. When two processes create
// at once, the one that loses reads the winner's key.
bool LoadKey(bool create, Key& key, std::string* error) {
    const std::optional<std::string> folder = KeyFolder(error);
    if (!folder) return false;
    const std::string path = *folder + "/" + kKeyFileName;
    // The usual first run ends in one round: missing, then created. After kExists the next round
    // reads the winner's key over the one just generated here. The count ends the loop if the file
    // is found missing again after each kExists.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const KeyRead read = ReadKeyFile(path, key, error);
        if (read != KeyRead::kMissing) return read == KeyRead::kOk;
        if (!create) {
            SetError(error, "no secret key at " + path + ": the value was protected by another user or computer");
            return false;
        }
        if (!MakeFolders(*folder, error)) return false;
        const KeyCreate made = CreateKeyFile(*folder, path, key, error);
        if (made != KeyCreate::kExists) return made == KeyCreate::kCreated;
    }
    SetError(error, "the secret key " + path + " keeps changing");
    return false;
}

bool InitSodium(std::string* error) {
    if (sodium_init() >= 0) return true;
    SetError(error, "libsodium cannot be initialised");
    return false;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

// Layout: nonce, then the sealed text with its authentication tag.
std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error) {
    Key key;
    if (!InitSodium(error) || !LoadKey(true, key, error)) return std::nullopt;
    // Five bytes of text give 24 + 16 + 5 = 45 bytes; an empty text gives 40.
    std::string sealed(kNonceSize + kMacSize + plain.size(), '\0');
    unsigned char* nonce = Bytes(sealed);
    // A fresh nonce for each call, because two texts sealed with the same key and nonce would
    // reveal how they differ. It is stored in clear, since opening needs it.
    randombytes_buf(nonce, kNonceSize);
    crypto_secretbox_easy(nonce + kNonceSize, Bytes(plain), plain.size(), nonce, key.bytes.data());
    return sealed;
}

std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error) {
    // Without this test the subtraction below would wrap around for short input. Exactly nonce
    // plus tag is accepted and stands for an empty text.
    if (protectedBytes.size() < kNonceSize + kMacSize) {
        SetError(error, "the protected value is damaged (too short)");
        return std::nullopt;
    }
    Key key;
    if (!InitSodium(error) || !LoadKey(false, key, error)) return std::nullopt;
    std::string plain(protectedBytes.size() - kNonceSize - kMacSize, '\0');
    const unsigned char* nonce = Bytes(protectedBytes);
    if (crypto_secretbox_open_easy(Bytes(plain), nonce + kNonceSize, protectedBytes.size() - kNonceSize, nonce,
                                   key.bytes.data()) != 0) {
        SetError(error, "the protected value does not open with this user's key (another user's key or damaged)");
        return std::nullopt;
    }
    return plain;
}

}  // namespace platform
