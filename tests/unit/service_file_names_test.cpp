/*
 * Checks the rules for the names of transferred files: which variants of a picture go along, how a
 * local path is put together, and which names are refused. The last matters because LocalPath
 * joins folder and name as they are, so a name must not be able to lead elsewhere. UnsafeReason
 * answers with an empty text for an acceptable name and with a reason otherwise.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "transfer/FileNames.h"

namespace {

TEST(FileNames, VariantsComeInTransferOrder) {
    EXPECT_EQ(FileNames::Variants(QStringLiteral("合同.jpg")),
              (QStringList{QStringLiteral("合同.jpg"), QStringLiteral("l_合同.jpg"), QStringLiteral("s_合同.jpg"),
                           QStringLiteral("m_合同.jpg")}));
}

// No separator is added, so the folder must bring its own: "D:\pic" and "a.jpg" give
// "D:\pica.jpg", a file beside the folder.
TEST(FileNames, TheFolderIsFollowedDirectlyByTheName) {
    EXPECT_EQ(FileNames::LocalPath(QStringLiteral("D:\\pic\\"), QStringLiteral("a.jpg")),
              QStringLiteral("D:\\pic\\a.jpg"));
    EXPECT_EQ(FileNames::LocalPath(QStringLiteral("D:\\pic"), QStringLiteral("a.jpg")), QStringLiteral("D:\\pica.jpg"));
}

// Many of these are near misses. A device name counts only as the whole part before the first dot,
// so "com10", "nul_1" and "a.con" are ordinary names.
TEST(FileNames, PlainNamesAreAccepted) {
    for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("2025-06-15 合同扫描 (1).PDF"),
                                QStringLiteral(".hidden"), QStringLiteral("a.b.c"), QStringLiteral("CONTRACT.jpg"),
                                QStringLiteral("com10.jpg"), QStringLiteral("nul_1.jpg"), QStringLiteral("a.con"),
                                QStringLiteral("lpt.png"), QStringLiteral(" leading space.jpg"),
                                // Dots inside a name never leave the folder.
                                QStringLiteral("合同..jpg"), QStringLiteral("发票...png"), QStringLiteral("..a.jpg"),
                                QStringLiteral("a..b"), QStringLiteral("...a")}) {
        EXPECT_TRUE(FileNames::UnsafeReason(name).isEmpty()) << name.toStdString();
    }
}

TEST(FileNames, NamesThatLeaveTheFolderOrBreakALineAreRefused) {
    // A null character in the middle, where a C string would end and leave just "a".
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral(".jpg");
    // Device names are refused in either case, with extensions ("Aux.tar.gz"), with a space before
    // the dot ("prn .txt") and with the superscript digit 0xB9 in place of 1. A trailing dot or
    // space is refused too, since Windows drops it and would open another name.
    const QStringList refused{QString(), QStringLiteral("/etc/passwd"), QStringLiteral("\\\\server\\share\\a.jpg"),
                              QStringLiteral("sub/a.jpg"), QStringLiteral("sub\\a.jpg"), QStringLiteral("."),
                              QStringLiteral(".."), QStringLiteral("..."), QStringLiteral("C:a.jpg"),
                              QStringLiteral("c:"), QStringLiteral("x:y.jpg"), QStringLiteral("a\r\n.jpg"),
                              QStringLiteral("a\t.jpg"), nul,
                              QStringLiteral("a") + QChar(0x7F) + QStringLiteral(".jpg"),
                              QStringLiteral("a") + QChar(0x85) + QStringLiteral(".jpg"),
                              // Names Windows treats specially.
                              QStringLiteral("CON"), QStringLiteral("nul.jpg"), QStringLiteral("Aux.tar.gz"),
                              QStringLiteral("prn .txt"), QStringLiteral("COM1.png"), QStringLiteral("lpt9"),
                              QStringLiteral("com") + QChar(0xB9) + QStringLiteral(".jpg"),
                              QStringLiteral("conin$.jpg"), QStringLiteral("a.jpg."), QStringLiteral("a.jpg "),
                              QStringLiteral("a.jpg:Zone.Identifier"), QStringLiteral("a:b.jpg")};
    for (const QString& name : refused) {
        EXPECT_FALSE(FileNames::UnsafeReason(name).isEmpty()) << name.toStdString();
    }
}

}  // namespace
