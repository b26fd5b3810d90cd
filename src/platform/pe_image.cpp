/*
 * Checks that a signed program file has nothing in or behind its certificate table besides one
 * signature. FindCertificateTable walks from the MZ header over the PE header to the data
 * directories; OnlySignedBytes then measures the table against the file, the entry against the
 * table and the DER structure against the entry. Reads are bounds-checked, so a truncated file
 * ends in a refusal with a reason. Whether the signature is valid is not looked at here.
 */
#include "platform/pe_image.h"

#include <cstdint>
#include <optional>

namespace platform::pe {
namespace {

constexpr std::size_t kSecurityDirectory = 4;
constexpr std::size_t kCertificateHeader = 8;  // dwLength, wRevision, wCertificateType
constexpr std::size_t kAlignment = 8;

// Little-endian. The size test comes first so that the subtraction cannot wrap, and the cast to
// unsigned char keeps a byte of 0x80 or more from sign-extending over the higher ones.
std::optional<std::uint32_t> Read32(std::string_view bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

std::optional<std::uint16_t> Read16(std::string_view bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return std::uint16_t(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Where the certificate table is, from the optional header's data directories.
bool FindCertificateTable(std::string_view file, std::uint32_t* offset, std::uint32_t* size, std::string* why) {
    if (file.substr(0, 2) != "MZ") return Fail(why, "not a program file (no MZ header)");
    const auto pe = Read32(file, 0x3C);
    // The bound on *pe must be tested before substr, which throws when its start lies past the
    // end.
    if (!pe || *pe > file.size() || file.substr(*pe, 4) != std::string_view("PE\0\0", 4))
        return Fail(why, "not a PE image");
    const std::size_t optional = std::size_t(*pe) + 24;
    const auto magic = Read16(file, optional);
    if (!magic || (*magic != 0x10B && *magic != 0x20B)) return Fail(why, "unknown optional header");
    // The 0x20B header has wider fields, so its directory count sits 16 bytes further on. There
    // the entry read below is at optional + 108 + 4 + 32 = optional + 144.
    const std::size_t countAt = optional + (*magic == 0x20B ? 108 : 92);
    const auto count = Read32(file, countAt);
    if (!count || *count <= kSecurityDirectory) return Fail(why, "no certificate table entry");
    const std::size_t entry = countAt + 4 + kSecurityDirectory * 8;
    // For this directory the first field is an offset in the file, not an address in the loaded
    // image.
    const auto at = Read32(file, entry);
    const auto length = Read32(file, entry + 4);
    if (!at || !length || *at == 0 || *length == 0) return Fail(why, "the file carries no signature");
    *offset = *at;
    *size = *length;
    return true;
}

// Length of the DER structure (tag, length, contents) at the start of the bytes.
std::optional<std::size_t> DerLength(std::string_view der) {
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return std::nullopt;
    const auto first = static_cast<unsigned char>(der[1]);
    if (first < 0x80) return std::size_t(2) + first;
    const std::size_t digits = first & 0x7F;
    // The bytes 30 82 01 0A give digits = 2 and length = 0x10A = 266, so the result is 270. Zero
    // digits (the indefinite form) has no length to read.
    if (digits == 0 || digits > 4 || der.size() < 2 + digits) return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
    return 2 + digits + length;
}

}  // namespace

bool OnlySignedBytes(std::string_view file, std::string* why) {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    if (!FindCertificateTable(file, &offset, &size, why)) return false;
    if (std::size_t(offset) + size != file.size()) return Fail(why, "data after the certificate table");
    const auto length = Read32(file, offset);
    if (!length || *length < kCertificateHeader || *length > size) return Fail(why, "damaged certificate table");
    // Entries are padded to 8 bytes: a length of 1001 rounds up to 1008, so a table of 1016 has
    // room for more and is refused.
    if ((*length + kAlignment - 1) / kAlignment * kAlignment < size)
        return Fail(why, "more than one entry in the certificate table");
    // Neither substr below can throw: the table ends with the file and holds at least the header,
    // and *der is at most what the entry has left.
    const std::string_view content = file.substr(std::size_t(offset) + kCertificateHeader);
    const auto der = DerLength(content);
    if (!der || *der > *length - kCertificateHeader) return Fail(why, "damaged signature in the certificate table");
    const std::string_view rest = content.substr(*der);
    if (rest.size() >= kAlignment || rest.find_first_not_of('\0') != std::string_view::npos)
        return Fail(why, "data after the signature in the certificate table");
    return true;
}

}  // namespace platform::pe
