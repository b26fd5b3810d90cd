/*
 * Exercises IniFile on real files in a temporary folder: what it reads, which bytes it writes
 * back, and what is left after a failure. Most tests prepare the file with WriteAll, act through
 * Ini(), and then compare either the value read or the raw bytes from ReadAll. Encode builds input
 * and expected bytes apart from IniFile, so an encoding mistake there cannot hide itself. The
 * parameterised fixtures repeat one test for several encodings or values.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <csignal>

#include "base/AppError.h"
#include "base/CodePage936.h"
#include "config/IniFile.h"
#include "support/QtPrinters.h"

namespace {

enum class Enc { Utf16, Utf8, Gbk };

// Gives the bytes a file of that encoding holds, mark included. Code page 936 has no mark, and a
// text it cannot hold comes back as an empty array, so samples for Gbk must stay within that code
// page.
QByteArray Encode(const QString& text, Enc enc) {
    switch (enc) {
        case Enc::Utf16: {
            QByteArray bytes("\xFF\xFE", 2);
            // Writes code units low byte first whatever the machine's own byte order is; an emoji
            // goes out as its two surrogate units.
            for (const QChar ch : text) {
                bytes.append(static_cast<char>(ch.unicode() & 0xFF));
                bytes.append(static_cast<char>(ch.unicode() >> 8));
            }
            return bytes;
        }
        case Enc::Utf8:
            return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        case Enc::Gbk:
            break;
    }
    return CodePage936::Encode(text).value_or(QByteArray());
}

// A file that cannot be opened reads as empty, so a test that must tell a missing file from an
// empty one has to ask QFile::exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The asserts leave only this helper: after a failure the calling test is marked failed but runs
// on. The file is closed on return, so the bytes are there for the IniFile call that follows.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

class IniFileTest : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("config.ini")); }
    // Each call makes a new IniFile, so a value read after a write cannot come from something the
    // writing object remembered.
    IniFile Ini() const { return IniFile(Path()); }
    // Hidden files are listed too, or a left-over temporary file with a leading dot would go
    // unseen.
    QStringList FolderEntries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

// A file of each encoding: lines before any section, comments, blank lines between sections,
// a Chinese folder name; LF-only line breaks, which are read like CR LF.
const QString kSample =
    S("; written by hand\n"
      "[Path_Cfg]\n"
      "Bak_path=D:\\图文\\备份\\\n"
      "\n"
      "[Ftp_Cfg]\n"
      "F_host=ftp.example.cn\n");

class IniEncodingTest : public IniFileTest, public ::testing::WithParamInterface<Enc> {};

// A new key goes behind the last key of its section, before the blank line, and a new section goes
// to the end. The LF breaks of the sample come out as CR LF throughout. Comparing bytes also
// proves that the file keeps its encoding and its mark.
TEST_P(IniEncodingTest, ReadsAndRewritesWithoutLoss) {
    WriteAll(Path(), Encode(kSample, GetParam()));
    EXPECT_EQ(Ini().ReadString(S("Path_Cfg"), S("Bak_path"), {}), S("D:\\图文\\备份\\"));

    Ini().WriteString(S("Path_Cfg"), S("Restore_path"), S("E:\\恢复\\"));
    Ini().WriteString(S("Ftp_Cfg"), S("F_host"), S("ftp.例子.cn"));
    Ini().WriteString(S("Other"), S("MoreSoft"), S("1"));

    const QString expected =
        S("; written by hand\r\n"
          "[Path_Cfg]\r\n"
          "Bak_path=D:\\图文\\备份\\\r\n"
          "Restore_path=E:\\恢复\\\r\n"
          "\r\n"
          "[Ftp_Cfg]\r\n"
          "F_host=ftp.例子.cn\r\n"
          "[Other]\r\n"
          "MoreSoft=1\r\n");
    EXPECT_EQ(ReadAll(Path()), Encode(expected, GetParam()));
    EXPECT_EQ(Ini().ReadString(S("Path_Cfg"), S("Restore_path"), {}), S("E:\\恢复\\"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingTest, ::testing::Values(Enc::Utf16, Enc::Utf8, Enc::Gbk));

TEST_F(IniFileTest, FileWithoutMarkIsCodePage936) {
    // 图文 in code page 936, written without any byte-order mark.
    WriteAll(Path(), QByteArray("[Path_Cfg]\r\nBak_path=D:\\\xCD\xBC\xCE\xC4\\\r\n"));
    EXPECT_EQ(Ini().ReadString(S("Path_Cfg"), S("Bak_path"), {}), S("D:\\图文\\"));
}

// The write creates the file, and the section header along with the first key.
TEST_F(IniFileTest, NewFileIsUtf16WithMarkAndHoldsTheSection) {
    Ini().WriteInteger(S("Ftp_Cfg"), S("F_port"), -2121);
    EXPECT_EQ(ReadAll(Path()), Encode(S("[Ftp_Cfg]\r\nF_port=-2121\r\n"), Enc::Utf16));
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_port"), 21), -2121);
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_host"), S("none")), S("none"));
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_port"), 21), 21);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(Path()));

    WriteAll(Path(), "[Ftp_Cfg]\r\nF_host=\r\n");
    EXPECT_EQ(Ini().ReadString(S("Other"), S("F_host"), S("none")), S("none"));
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_user"), S("none")), S("none"));
    // A key that is there with nothing after "=" is an empty text, not the default.
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_host"), S("none")), QString());
    // An empty text is no number, so the integer read falls back to the default where the string
    // read does not.
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_host"), 21), 21);
}

// Names match without regard to case or surrounding blanks, and the first match wins for keys and
// for sections alike, so F_other in the second section is not found. One matching pair of quotes
// is taken off; a lone quote stays. The sample uses bare CR as line break.
TEST_F(IniFileTest, LookupFollowsTheProfileRules) {
    WriteAll(Path(),
             "F_host=before any section\r"
             "[ftp_cfg]\r"
             "  f_HOST =  first  \r"
             "F_host=second\r"
             "F_user=\"quoted value\"\r"
             "F_pass='x'\r"
             "F_bare=\"half\r"
             "[Ftp_Cfg]\r"
             "F_other=in a second section of the same name\r");
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_host"), {}), S("first"));
    EXPECT_EQ(Ini().ReadString(S("FTP_CFG"), S("F_user"), {}), S("quoted value"));
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_pass"), {}), S("x"));
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_bare"), {}), S("\"half"));
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_other"), S("absent")), S("absent"));
}

// Nothing is salvaged from a partly numeric text: "12abc" is no value, not 12. Blanks around the
// number, a sign and leading zeros are accepted; digits outside ASCII are not. The smallest int is
// written as a subtraction because 2147483648 by itself does not fit an int.
TEST(ProfileInteger, WholeTextMustBeADecimalThatFits32Bits) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"21", 21},
        {" -5 ", -5},
        {"+7", 7},
        {"0021", 21},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},
        {"12abc", {}},
        {"", {}},
        {"abc", {}},
        {"-", {}},
        {"1.5", {}},
        {"0x10", {}},
        {"1 2", {}},
        {"٣", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProfileInteger(S(c.text)), c.expected) << c.text;
}

TEST_F(IniFileTest, NonNumericIntegerReadsTheDefault) {
    WriteAll(Path(), "[Ftp_Cfg]\r\nF_port=abc\r\nF_flag=12abc\r\nD_flag=\"1\"\r\n");
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_port"), 21), 21);
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_flag"), 0), 0);
    // The quotes come off before the text is read as a number, so "1" in quotes counts as 1.
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("D_flag"), 0), 1);
}

// Reading trims blanks and strips a pair of quotes, so the writer has to protect such values: "
// padded  " written bare would come back as "padded". The last two values check that only the
// first "=" splits a line and that a bracket inside a value starts no section.
TEST_F(IniFileTest, ValuesThatReadingWouldChangeSurviveARoundTrip) {
    const QString values[] = {S("  padded  "), S("\"quoted\""), S("'single'"), S("\""), S("a=b=c"), S("[x]")};
    for (const QString& value : values) {
        Ini().WriteString(S("S"), S("K"), value);
        EXPECT_EQ(Ini().ReadString(S("S"), S("K"), {}), value);
    }
}

class GbkSwitchTest : public IniFileTest, public ::testing::WithParamInterface<const char*> {};

// A character the code page lacks moves the whole file to UTF-16 instead of being lost. The lines
// already there must be converted with it: their old bytes behind a UTF-16 mark would read as
// nonsense.
TEST_P(GbkSwitchTest, ValueOutsideCodePageSwitchesFileToUtf16) {
    WriteAll(Path(), Encode(S("[Path_Cfg]\r\nBak_path=D:\\图文\\备份\\\r\n[Ftp_Cfg]\r\nF_port=2121\r\n"), Enc::Gbk));
    const QString value = S(GetParam());
    Ini().WriteString(S("Dingtalk_Cfg"), S("D_spacename"), value);

    EXPECT_TRUE(ReadAll(Path()).startsWith("\xFF\xFE"));
    EXPECT_EQ(Ini().ReadString(S("Dingtalk_Cfg"), S("D_spacename"), {}), value);
    EXPECT_EQ(Ini().ReadString(S("Path_Cfg"), S("Bak_path"), {}), S("D:\\图文\\备份\\"));
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_port"), 21), 2121);
}

INSTANTIATE_TEST_SUITE_P(Values, GbkSwitchTest, ::testing::Values("空间😀", "𠀀", "공간"));

TEST_F(IniFileTest, RandomBytesReadAsDefaultsAndUntouchedLinesKeepTheirBytes) {
    QByteArray noise;
    // The values run from 2 to 252, so there is no zero byte, and 0xFE and 0xFF cannot occur to
    // form a UTF-16 mark. The first byte is 13 + 2 = 15.
    for (int i = 0; i < 4096; ++i) noise.append(static_cast<char>((i * 7919 + 13) % 251 + 2));
    noise.replace('[', '(');  // no section header may arise by chance
    WriteAll(Path(), noise);
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_host"), S("d")), S("d"));
    EXPECT_EQ(Ini().ReadInteger(S("Ftp_Cfg"), S("F_port"), 21), 21);

    // Bytes that are no valid code page 936 text stay as they were when an ASCII key is added.
    const QByteArray broken("; \x81\x30 \xFF\r\n[Ftp_Cfg]\r\nF_port=21\r\n");
    WriteAll(Path(), broken);
    Ini().WriteString(S("Ftp_Cfg"), S("F_host"), S("h"));
    EXPECT_EQ(ReadAll(Path()), broken + "F_host=h\r\n");
}

// Written as it is, the value would add a section header and a MoreSoft key of its own. Keys are
// held to the same rule, and a refused write leaves the file byte for byte as it was.
TEST_F(IniFileTest, LineBreakInsideAValueIsRefused) {
    WriteAll(Path(), "[Other]\r\nMoreSoft=0\r\n");
    EXPECT_THROW(Ini().WriteString(S("Ftp_Cfg"), S("F_host"), S("h\r\n[Other]\r\nMoreSoft=1")), AppError);
    EXPECT_THROW(Ini().WriteString(S("Ftp_Cfg"), S("F\nhost"), S("h")), AppError);
    EXPECT_EQ(ReadAll(Path()), QByteArray("[Other]\r\nMoreSoft=0\r\n"));
}

TEST_F(IniFileTest, FileThatCannotBeCreatedThrowsANamedError) {
    // A folder that is a regular file stops the write whatever the user's rights are.
    WriteAll(dir_.filePath(QStringLiteral("not_a_folder")), "x");
    IniFile ini(dir_.filePath(QStringLiteral("not_a_folder/config.ini")));
    try {
        ini.WriteString(S("Ftp_Cfg"), S("F_host"), S("h"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to write to "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("config.ini")));
    }
    // Only writing throws; reading from a path that cannot exist still gives the default.
    EXPECT_EQ(ini.ReadString(S("Ftp_Cfg"), S("F_host"), S("d")), S("d"));
}

#ifndef _WIN32
// A full disk is simulated through the file size limit, which Windows does not have.
#include "support/FileSizeLimit.h"

// The new text needs over 16 KB in UTF-16 and the limit is 1024 bytes, so the write breaks off
// part way. The old file must survive whole. The inner block ends the limit, and the same write
// then succeeds, which shows that the size alone made it fail.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const QByteArray old = Encode(S("[Path_Cfg]\r\nBak_path=D:\\图文\\\r\n"), Enc::Utf16);
    WriteAll(Path(), old);
    const QString longValue(8192, u'x');
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(Ini().WriteString(S("Ftp_Cfg"), S("F_host"), longValue), AppError);
    }
    EXPECT_EQ(ReadAll(Path()), old);
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("config.ini")});
    Ini().WriteString(S("Ftp_Cfg"), S("F_host"), longValue);
    EXPECT_EQ(Ini().ReadString(S("Ftp_Cfg"), S("F_host"), {}), longValue);
}
#endif

}  // namespace
