// The probe's test file of each store: its name and its four lines, byte for byte.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "stores/ProbeFile.h"
#include "support/ByteFiles.h"
#include "support/QtPrinters.h"

namespace {

// The two lines that differ from case to case, the second and third of the file. The greeting and
// the time are the same for all and are added in the test.
struct FileCase {
    StoreKind store;
    bool backup;
    const char16_t* name;
    const char16_t* storeLine;
    const char16_t* warningLine;
};

// Three stores, each once for backup and once for restore. The backup warning names the store,
// while the restore warning is the same text for all three.
const FileCase kCases[] = {
    {StoreKind::Baidu, true, u"澄枫映册助手_备份_百度网盘验证文件.txt",
     u"这是一份来自澄枫映册助手测试，备份图文将上传到您的网盘上。",
     u"请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的网盘上！"},
    {StoreKind::Baidu, false, u"澄枫映册助手_恢复_百度网盘验证文件.txt",
     u"这是一份来自澄枫映册助手测试，恢复图文将上传到您的网盘上。",
     u"请注意当恢复的图文过大时可能会下载不成功，请手动下载！"},
    {StoreKind::Ftp, true, u"澄枫映册助手_备份_ftp服务器验证文件.txt",
     u"这是一份来自澄枫映册助手测试，备份图文将上传到您的ftp服务器上。",
     u"请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的ftp服务器上！"},
    {StoreKind::Ftp, false, u"澄枫映册助手_恢复_ftp服务器验证文件.txt",
     u"这是一份来自澄枫映册助手测试，恢复图文将上传到您的ftp服务器上。",
     u"请注意当恢复的图文过大时可能会下载不成功，请手动下载！"},
    {StoreKind::Dingtalk, true, u"澄枫映册助手_备份_钉盘验证文件.txt",
     u"这是一份来自澄枫映册助手测试，备份图文将上传到您的钉盘上。",
     u"请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的钉盘上！"},
    {StoreKind::Dingtalk, false, u"澄枫映册助手_恢复_钉盘验证文件.txt",
     u"这是一份来自澄枫映册助手测试，恢复图文将上传到您的钉盘上。",
     u"请注意当恢复的图文过大时可能会下载不成功，请手动下载！"},
};

TEST(ProbeFileTest, EachStoreHasItsOwnNameAndLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileCase& c : kCases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(ProbeFile::FileName(c.store, c.backup), name);
        // The bytes are UTF-8 with CR LF after each of the four lines, the last included. A
        // changed line ending or a byte order mark would fail the comparison.
        const QByteArray expected =
            (QStringLiteral("客户，您好：\r\n") + QString::fromUtf16(c.storeLine) + QStringLiteral("\r\n") +
             QString::fromUtf16(c.warningLine) + QStringLiteral("\r\n2025-06-15 07:24:00\r\n"))
                .toUtf8();
        EXPECT_EQ(ProbeFile::Content(c.store, c.backup, QStringLiteral("客户"), QStringLiteral("2025-06-15 07:24:00")),
                  expected);

        // Write() is given no time, unlike Content(), so the time line in the file cannot be known
        // in advance.
        const QString path = ProbeFile::Write(c.store, dir.path(), c.backup, QStringLiteral("客户"));
        EXPECT_EQ(path, dir.filePath(name));
        // The comparison stops just before the line break that leads to the time, which leaves the
        // greeting and the two store lines to be matched.
        EXPECT_TRUE(ReadFileBytes(path).startsWith(expected.left(expected.indexOf("\r\n2025"))));
    }
}

}  // namespace
