// What the Windows signature check allows beside the signature: a program file must end with
// its certificate table, holding one signature and at most its padding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pe_image.h"

namespace {

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A PE32+ image of `body` bytes of code followed by a certificate table: one entry holding a
// DER sequence of `der` content bytes, then `padding` bytes of zeros (inside the entry).
struct Image {
    std::size_t body = 1000;
    std::size_t der = 300;
    std::size_t padding = 4;

    std::string Bytes() const {
        constexpr std::size_t kPe = 0x80;
        std::string bytes(kPe + 24 + 240, '\0');
        bytes[0] = 'M';
        bytes[1] = 'Z';
        Put32(bytes, 0x3C, kPe);
        bytes.replace(kPe, 4, std::string("PE\0\0", 4));
        const std::size_t optional = kPe + 24;
        Put16(bytes, optional, 0x20B);
        Put32(bytes, optional + 108, 16);  // data directories
        bytes += std::string(body, 'c');
        const std::size_t table = bytes.size();
        std::string entry(8, '\0');
        entry += std::string("\x30\x82", 2) + char(der >> 8) + char(der & 0xFF) + std::string(der, 's');
        entry += std::string(padding, '\0');
        Put32(entry, 0, static_cast<std::uint32_t>(entry.size()));
        Put16(entry, 4, 0x0200);
        Put16(entry, 6, 0x0002);
        bytes += entry;
        Put32(bytes, optional + 112 + 4 * 8, static_cast<std::uint32_t>(table));
        Put32(bytes, optional + 112 + 4 * 8 + 4, static_cast<std::uint32_t>(entry.size()));
        return bytes;
    }
};

std::string Why(const std::string& file) {
    std::string why;
    return platform::pe::OnlySignedBytes(file, &why) ? std::string("accepted") : why;
}

TEST(PeImage, ASignedImageEndingWithItsSignatureIsAccepted) {
    EXPECT_EQ(Why(Image{}.Bytes()), "accepted");
    EXPECT_EQ(Why(Image{.padding = 0}.Bytes()), "accepted");
    EXPECT_EQ(Why(Image{.padding = 7}.Bytes()), "accepted");
}

TEST(PeImage, BytesTheSignatureDoesNotCoverAreRefused) {
    const std::string good = Image{}.Bytes();
    // Data hidden inside the table: the entry and the directory made longer.
    std::string hidden = Image{.padding = 4 + 64}.Bytes();
    hidden.replace(hidden.size() - 64, 64, std::string(64, 'h'));
    // A second entry after the first.
    std::string twoEntries = good;
    const std::size_t directory = 0x80 + 24 + 112 + 4 * 8;
    std::string second(16, '\0');
    Put32(second, 0, 16);
    twoEntries += second;
    Put32(twoEntries, directory + 4, static_cast<std::uint32_t>(good.size() - 0x80 - 24 - 240 - 1000 + 16));
    const struct {
        const char* what;
        std::string file;
        const char* why;
    } cases[] = {
        {"bytes appended after the table", good + "MZ more", "data after the certificate table"},
        {"data hidden after the signature inside the table", hidden,
         "data after the signature in the certificate table"},
        {"padding of 8 zeros or more", Image{.padding = 8}.Bytes(),
         "data after the signature in the certificate table"},
        {"a second entry", twoEntries, "more than one entry in the certificate table"},
        {"no signature at all", good.substr(0, 0x80 + 24 + 240 + 1000), "data after the certificate table"},
        {"not a program", std::string("hello world"), "not a program file (no MZ header)"},
        {"cut in its header", good.substr(0, 0x90), "unknown optional header"},
    };
    for (const auto& c : cases) EXPECT_EQ(Why(c.file), c.why) << c.what;
}

}  // namespace
