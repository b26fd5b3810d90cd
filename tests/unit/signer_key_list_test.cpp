// The signer keys of [Update] SignerKeySha256: one or more, so that a new signing certificate
// can be rolled in; a list that is not what it seems is refused with the entry at fault.
#include "platform/signer_key_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "config/SetupSettings.h"

namespace {

const std::string kOld = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kNew = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// As openssl prints a digest with -c: upper case, pairs joined by colons.
std::string Grouped(const std::string& key) {
    std::string text;
    for (std::size_t i = 0; i < key.size(); i += 2) text += (i ? ":" : "") + key.substr(i, 2);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(SignerKeyList, ReadsEveryKeyInOrder) {
    struct Case {
        std::string text;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {kOld, {kOld}},
        {"  " + Grouped(kOld) + "\t", {kOld}},
        {kOld.substr(0, 32) + " " + kOld.substr(32), {kOld}},
        {kOld + "," + kNew, {kOld, kNew}},
        {Grouped(kOld) + " ; " + kNew, {kOld, kNew}},
        {kNew + ";" + kOld + "," + kNew, {kNew, kOld, kNew}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        std::string error;
        EXPECT_TRUE(platform::ParseSignerKeyList(c.text, &keys, &error)) << c.text << ": " << error;
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

TEST(SignerKeyList, RefusesWhatIsNotAListOfKeys) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"", "no signer key for the update ([Update] SignerKeySha256 of setup.ini, 64 hex digits)"},
        {" \t ", "no signer key for the update"},
        // Two keys with only a space between them read as one of 128 digits, never as two.
        {kOld + " " + kNew, "key 1 has 128 hex digits, not 64 (keys are separated by \",\" or \";\")"},
        {kOld + "," + kNew.substr(1), "key 2 has 63 hex digits, not 64"},
        {kOld + ",," + kNew, "key 2 is empty"},
        {kOld + ";", "key 2 is empty"},
        {"sha256:" + kOld, "key 1 holds \"s\", which is no hex digit"},
        {kOld + "," + kNew.substr(0, 63) + "g", "key 2 holds \"g\", which is no hex digit"},
        {kOld + "|" + kNew, "key 1 holds \"|\", which is no hex digit"},
        {kOld + "\xef\xbc\x8c" + kNew, "key 1 holds a character, which is no hex digit"},  // a full-width comma
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys = {"left over"};
        std::string error;
        EXPECT_FALSE(platform::ParseSignerKeyList(c.text, &keys, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find("[Update] SignerKeySha256"), std::string::npos) << error;
        EXPECT_TRUE(keys.empty()) << c.text;
    }
}

// As the update reads the list: from setup.ini, where ";" starts no comment inside a value.
TEST(SignerKeyList, ReachesTheCheckWholeFromSetupIni) {
    for (const std::string separator : {",", " ; "}) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("setup.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString("[Update]\r\nSignerKeySha256 = " + Grouped(kOld) + separator + kNew +
                                             "\r\n[Time]\r\nNtpServer=127.0.0.1\r\n"));
        file.close();
        const SetupSettings setup = LoadSetupSettings(dir.path());
        std::vector<std::string> keys;
        std::string error;
        EXPECT_TRUE(platform::ParseSignerKeyList(setup.updateSignerKeySha256.trimmed().toStdString(), &keys, &error))
            << error;
        EXPECT_EQ(keys, (std::vector<std::string>{kOld, kNew})) << separator;
    }
}

}  // namespace
