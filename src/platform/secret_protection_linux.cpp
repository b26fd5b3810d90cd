/*
 * Encrypts and decrypts values with libsodium's secret box under a key kept in a file. Both
 * directions take the same path: the scope is turned into a folder, the folder is opened (with
 * owner and mode checks for the service), and the key is read relative to that open folder.
 * Protecting may create the folder and the key; unprotecting reports a missing key instead, since
 * a new one could not open an old value. Nothing is cached between calls, so each call reads the
 * key file again.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/secret_protection.h"

namespace platform {
namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr const char* kKeyFileName = "secret.key";
constexpr const char* kServiceKeyFolder = "/private";

// The key leaves memory as soon as the call that needed it is done.
struct Key {
    std::array<unsigned char, kKeySize> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// A folder handle that closes itself.
class FolderHandle {
public:
    // Takes over the descriptor; -1 stands for none, so an empty handle closes nothing.
    explicit FolderHandle(int fd = -1) : fd_(fd) {}
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int Fd() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Where the key lives. A strict folder is the service's: never followed through a link, and
// used only while this account alone may enter it.
struct KeyPlace {
    std::string folder;
    bool strict = false;
    std::string KeyPath() const { return folder + "/" + kKeyFileName; }
};

// kMissing is kept apart from kFailed because it is no error yet: the functions that return it
// leave *error alone, and LoadKey decides whether to create a key or to report it.
enum class Outcome { kOk, kMissing, kFailed };
enum class KeyCreate { kCreated, kExists, kFailed };

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string SystemError(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// Keeps the permission bits and the three special bits and drops the file type, so a folder with
// mode 0750 is shown as "0750".
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Relative paths are not accepted, as the key's place would then depend on the working directory.
// For the user scope a relative XDG_CONFIG_HOME is passed over: with "conf" there and
// HOME=/home/u, the folder is /home/u/.config/yingce.
std::optional<KeyPlace> PlaceFor(const SecretKeeping& keeping, std::string* error) {
    if (keeping.scope == SecretScope::kService) {
        if (keeping.dataFolder.empty() || keeping.dataFolder[0] != '/') {
            SetError(error, "no data folder for the service's secret key");
            return std::nullopt;
        }
        return KeyPlace{keeping.dataFolder + kServiceKeyFolder, true};
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return KeyPlace{std::string(config) + "/yingce", false};
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return KeyPlace{std::string(home) + "/.config/yingce", false};
    SetError(error, "no configuration folder: neither XDG_CONFIG_HOME nor HOME names one");
    return std::nullopt;
}

// Missing folders are made private to the user.
bool MakeFolders(const std::string& folder, std::string* error) {
    // The search starts at 1 to skip the root's slash. "/home/u/.config" gives "/home", "/home/u"
    // and then the whole path, because substr with npos takes the rest. Folders that already exist
    // keep their mode.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetError(error, SystemError("cannot create the folder " + part, errno));
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

// Only this account may use a strict place: whoever else could read or replace the key could
// open every secret of the service.
bool PrivateToThisAccount(const struct stat& info, const std::string& what, std::string* error) {
    if (info.st_uid != ::geteuid()) {
        SetError(error, what + " belongs to another account (uid " + std::to_string(info.st_uid) + "): refused");
        return false;
    }
    // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        SetError(error, what + " is open to other accounts (mode " + ModeText(info.st_mode) + "): refused");
        return false;
    }
    return true;
}

// Creates the last folder at most; the data folder above it must already exist, or mkdir fails and
// so does the call. EEXIST from mkdir is fine, as another process may have been quicker, and the
// second open then applies the same checks to that folder.
Outcome OpenStrictFolder(const KeyPlace& place, bool create, FolderHandle& folder, std::string* error) {
    const std::string what = "the secret key folder " + place.folder;
    int fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) {
            SetError(error, SystemError("cannot create " + what, errno));
            return Outcome::kFailed;
        }
        fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Saved at once, because building the message below may change errno.
        const int code = errno;
        if (code == ENOENT) return Outcome::kMissing;
        if (code == ELOOP || code == ENOTDIR) {
            SetError(error, what + " is a link or not a folder: refused");
        } else {
            SetError(error, SystemError("cannot open " + what, code));
        }
        return Outcome::kFailed;
    }
    // Handed over before the checks, so the descriptor is closed by its owner on the failing paths
    // as well. fstat looks at the open folder, not the path, so what is checked is the folder the
    // key is later read from.
    folder.Reset(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        SetError(error, SystemError("cannot inspect " + what, errno));
        return Outcome::kFailed;
    }
    return PrivateToThisAccount(info, what, error) ? Outcome::kOk : Outcome::kFailed;
}

// Unlike the strict variant, this follows links and checks neither owner nor mode. A path that
// leads through something other than a folder counts as missing.
Outcome OpenUserFolder(const KeyPlace& place, bool create, FolderHandle& folder, std::string* error) {
    if (create && !MakeFolders(place.folder, error)) return Outcome::kFailed;
    const int fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Outcome::kMissing;
        SetError(error, SystemError("cannot open the folder " + place.folder, errno));
        return Outcome::kFailed;
    }
    folder.Reset(fd);
    return Outcome::kOk;
}

// Returns fewer bytes than asked for when the file ends early, and -1 with errno on a read error;
// the caller has to compare the count.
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

// Works on the open descriptor, so the file cannot be exchanged between this check and the read
// that follows.
bool CheckStrictKeyFile(int fd, const std::string& path, std::string* error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        SetError(error, SystemError("cannot inspect the secret key " + path, errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, "the secret key " + path + " is not a regular file: refused");
        return false;
    }
    return PrivateToThisAccount(info, "the secret key " + path, error);
}

Outcome ReadKeyFile(const KeyPlace& place, int folder, Key& key, std::string* error) {
    const std::string path = place.KeyPath();
    const int fd = ::openat(folder, kKeyFileName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return Outcome::kMissing;
        SetError(error, SystemError("cannot open the secret key " + path, errno));
        return Outcome::kFailed;
    }
    if (place.strict && !CheckStrictKeyFile(fd, path, error)) {
        ::close(fd);
        return Outcome::kFailed;
    }
    // One byte more than a key is asked for, so that a file that is too long is noticed: with a
    // 32-byte key, 33 bytes read means too long and 20 means cut short. Both are reported as
    // damaged, and neither is replaced by a new key.
    std::array<unsigned char, kKeySize + 1> buffer{};
    const ssize_t got = ReadFully(fd, buffer.data(), buffer.size());
    const int readError = errno;
    ::close(fd);
    const bool whole = got == static_cast<ssize_t>(kKeySize);
    if (whole) std::memcpy(key.bytes.data(), buffer.data(), kKeySize);
    // The buffer held a copy of the key, which is wiped whether or not the read succeeded.
    sodium_memzero(buffer.data(), buffer.size());
    if (got < 0) SetError(error, SystemError("cannot read the secret key " + path, readError));
    if (got >= 0 && !whole)
        SetError(error, "the secret key " + path + " is damaged (not " + std::to_string(kKeySize) + " bytes)");
    return whole ? Outcome::kOk : Outcome::kFailed;
}

std::string TemporaryKeyName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(kKeyFileName) + ".";
    // sizeof counts the terminating zero, so 1 is taken off: the index runs from 0 to 35 over the
    // 36 characters.
    for (int i = 0; i < 12; ++i) name += kLetters[randombytes_uniform(sizeof kLetters - 1)];
    return name;
}

// The key is written whole under a fresh temporary name and linked to its final name; link,
// unlike rename, never replaces a key that another process put there first.
KeyCreate CreateKeyFile(const KeyPlace& place, int folder, Key& key, std::string* error) {
    const std::string temp = TemporaryKeyName();
    // O_EXCL makes a name that is already taken an error instead of opening that file.
    const int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, SystemError("cannot create a file in " + place.folder, errno));
        return KeyCreate::kFailed;
    }
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // fchmod sets the exact mode whatever the umask took away. fsync comes before the link, so the
    // final name is not given to a key whose bytes have yet to reach the disk.
    const bool written =
        ::fchmod(fd, 0600) == 0 && WriteFully(fd, key.bytes.data(), key.bytes.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    // After the link both names lead to the same file, so removing the temporary one below leaves
    // the key in place; when writing or linking failed, the same step clears up.
    const bool linked = written && ::linkat(folder, temp.c_str(), folder, kKeyFileName, 0) == 0;
    const int linkError = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    if (linked) {
        ::fsync(folder);
        return KeyCreate::kCreated;
    }
    // `key` now holds random bytes that were never stored under the final name. The caller must
    // not use them and has to read the existing file, as LoadKey does.
    if (written && linkError == EEXIST) return KeyCreate::kExists;
    SetError(error, SystemError("cannot write the secret key " + place.KeyPath(), written ? linkError : writeError));
    return KeyCreate::kFailed;
}

std::string MissingKeyText(const KeyPlace& place) {
    return "no secret key at " + place.KeyPath() +
           (place.strict ? ": the value was protected by another installation or computer"
                         : ": the value was protected by another user or computer");
}

// Reads the scope's key; with create, makes one when there is none. When two processes
// create at once, the one that loses reads the winner's key.
bool LoadKey(const SecretKeeping& keeping, bool create, Key& key, std::string* error) {
    const std::optional<KeyPlace> place = PlaceFor(keeping, error);
    if (!place) return false;
    FolderHandle folder;
    const Outcome opened =
        place->strict ? OpenStrictFolder(*place, create, folder, error) : OpenUserFolder(*place, create, folder, error);
    if (opened == Outcome::kMissing) SetError(error, MissingKeyText(*place));
    if (opened != Outcome::kOk) return false;
    // A second round follows when another process created the key between the read and the link.
    // The limit ends the loop if the file keeps vanishing and reappearing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Outcome read = ReadKeyFile(*place, folder.Fd(), key, error);
        if (read != Outcome::kMissing) return read == Outcome::kOk;
        if (!create) {
            SetError(error, MissingKeyText(*place));
            return false;
        }
        const KeyCreate made = CreateKeyFile(*place, folder.Fd(), key, error);
        if (made != KeyCreate::kExists) return made == KeyCreate::kCreated;
    }
    SetError(error, "the secret key " + place->KeyPath() + " keeps changing");
    return false;
}

bool InitSodium(std::string* error) {
    // sodium_init returns 1 when the library is already initialised, so repeated calls pass. It
    // must come before LoadKey, which may draw random bytes for a new key.
    if (sodium_init() >= 0) return true;
    SetError(error, "libsodium cannot be initialised");
    return false;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

// Layout: nonce, then the sealed text with its authentication tag.
std::optional<std::string> ProtectBytes(const SecretKeeping& keeping, const std::string& plain, std::string* error) {
    Key key;
    if (!InitSodium(error) || !LoadKey(keeping, true, key, error)) return std::nullopt;
    // With a 24-byte nonce and a 16-byte tag, 5 bytes of text become 45. An empty text is valid
    // and gives 40.
    std::string sealed(kNonceSize + kMacSize + plain.size(), '\0');
    unsigned char* nonce = Bytes(sealed);
    // A fresh nonce for each call: using one twice under the same key would break the encryption.
    // It is no secret and is stored in front, so the value carries what is needed to open it.
    randombytes_buf(nonce, kNonceSize);
    crypto_secretbox_easy(nonce + kNonceSize, Bytes(plain), plain.size(), nonce, key.bytes.data());
    return sealed;
}

std::optional<std::string> UnprotectBytes(const SecretKeeping& keeping, const std::string& protectedBytes,
                                          std::string* error) {
    // Checked before the subtraction below, which would otherwise wrap around to a huge size.
    // Exactly nonce plus tag passes and stands for an empty text.
    if (protectedBytes.size() < kNonceSize + kMacSize) {
        SetError(error, "the protected value is damaged (too short)");
        return std::nullopt;
    }
    Key key;
    if (!InitSodium(error) || !LoadKey(keeping, false, key, error)) return std::nullopt;
    std::string plain(protectedBytes.size() - kNonceSize - kMacSize, '\0');
    const unsigned char* nonce = Bytes(protectedBytes);
    // The tag is verified as part of opening, so changed bytes or a different key end here and no
    // text is returned.
    if (crypto_secretbox_open_easy(Bytes(plain), nonce + kNonceSize, protectedBytes.size() - kNonceSize, nonce,
                                   key.bytes.data()) != 0) {
        SetError(error, keeping.scope == SecretScope::kService
                            ? "the protected value does not open with the service's key (another key or damaged)"
                            : "the protected value does not open with this user's key (another user's key or damaged)");
        return std::nullopt;
    }
    return plain;
}

std::optional<std::string> ProtectBytes(const std::string& plain, std::string* error) {
    // A default SecretKeeping has the user scope, and its empty data folder is not looked at
    // there.
    return ProtectBytes(SecretKeeping{}, plain, error);
}

std::optional<std::string> UnprotectBytes(const std::string& protectedBytes, std::string* error) {
    return UnprotectBytes(SecretKeeping{}, protectedBytes, error);
}

}  // namespace platform
