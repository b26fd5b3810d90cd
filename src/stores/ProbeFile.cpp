#include "stores/ProbeFile.h"

#include <QDir>

#include "base/AppError.h"
#include "base/DateText.h"
#include "config/PrivateFiles.h"

namespace {

// The store as the file's name calls it, and the place its lines send the user to.
struct StoreWords {
    StoreKind store;
    const char16_t* name;
    const char16_t* place;
};

constexpr StoreWords kStoreWords[] = {
    {StoreKind::Baidu, u"百度网盘", u"网盘"},
    {StoreKind::Ftp, u"ftp服务器", u"ftp服务器"},
    {StoreKind::Dingtalk, u"钉盘", u"钉盘"},
};

const StoreWords& WordsOf(StoreKind store) {
    for (const StoreWords& row : kStoreWords)
        if (row.store == store) return row;
    throw AppError(QStringLiteral("没有此存储的验证文件：%1").arg(int(store)));
}

QString Direction(bool backup) { return backup ? QStringLiteral("备份") : QStringLiteral("恢复"); }

}  // namespace

namespace ProbeFile {

QString FileName(StoreKind store, bool backup) {
    return QStringLiteral("澄枫映册助手_") + Direction(backup) + u'_' + QString::fromUtf16(WordsOf(store).name) +
           QStringLiteral("验证文件.txt");
}

QByteArray Content(StoreKind store, bool backup, const QString& customerName, const QString& timeText) {
    const QString place = QString::fromUtf16(WordsOf(store).place);
    const QString storeLine = QStringLiteral("这是一份来自澄枫映册助手测试，") + Direction(backup) +
                              QStringLiteral("图文将上传到您的") + place + QStringLiteral("上。");
    const QString warningLine = backup
                                    ? QStringLiteral("请注意当图文备份图文过大时可能会发送不成功，请手动上传到您的") +
                                          place + QStringLiteral("上！")
                                    : QStringLiteral("请注意当恢复的图文过大时可能会下载不成功，请手动下载！");
    QByteArray content;
    for (const QString& line : {customerName + QStringLiteral("，您好："), storeLine, warningLine, timeText})
        content += line.toUtf8() + "\r\n";
    return content;
}

QString Write(StoreKind store, const QString& programFolder, bool backup, const QString& customerName) {
    const QString path = QDir(programFolder).filePath(FileName(store, backup));
    const QByteArray content = Content(store, backup, customerName, DateText::Now());
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw AppError(QStringLiteral("无法写入验证文件%1：%2").arg(path, file.errorString()));
    return path;
}

}  // namespace ProbeFile
