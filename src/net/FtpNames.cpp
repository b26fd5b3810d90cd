/*
 * Converts names between text and the bytes of the control connection, and refuses text that would
 * break the line-based protocol. The checks work on the decoded text, so they belong before
 * Encode; FtpPathSegment takes the bytes that Encode returned.
 */
#include "net/FtpNames.h"

#include "base/AppError.h"
#include "base/CodePage936.h"

namespace {

bool HasLineBreakOrNul(const QString& text) {
    return text.contains(QChar(u'\r')) || text.contains(QChar(u'\n')) || text.contains(QChar(u'\0'));
}

}  // namespace

QByteArray FtpNameCodec::Encode(const QString& text) const {
    if (utf8_) return text.toUtf8();
    std::optional<QByteArray> bytes = CodePage936::Encode(text);
    if (!bytes) throw AppError(QStringLiteral("名称“%1”含有代码页936无法表示的字符，ftp服务器不支持UTF8！").arg(text));
    return *bytes;
}

QString FtpNameCodec::Decode(const QByteArray& bytes) const {
    if (utf8_) return QString::fromUtf8(bytes);
    return CodePage936::Decode(bytes);
}

void CheckFtpFileName(const QString& name) {
    if (name.isEmpty()) throw AppError(QStringLiteral("文件名为空，不能发送到ftp服务器！"));
    // Tested on characters, not bytes: in code page 936 the second byte of a character can equal
    // '\', which must not count as a separator.
    if (HasLineBreakOrNul(name) || name.contains(QChar(u'/')) || name.contains(QChar(u'\\')))
        throw AppError(QStringLiteral("文件名含有换行符、空字符或路径分隔符，不能发送到ftp服务器！"));
}

// Asks CheckFtpFileName itself, so the two cannot drift apart. Exceptions other than AppError pass
// through.
bool IsSendableFtpFileName(const QString& name) {
    try {
        CheckFtpFileName(name);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

void CheckFtpFolderName(const QString& folder) {
    if (folder.isEmpty()) throw AppError(QStringLiteral("文件夹名为空，不能发送到ftp服务器！"));
    if (HasLineBreakOrNul(folder)) throw AppError(QStringLiteral("文件夹名含有换行符或空字符，不能发送到ftp服务器！"));
}

void CheckFtpCommand(const QString& command) {
    if (command.trimmed().isEmpty()) throw AppError(QStringLiteral("ftp命令为空！"));
    if (HasLineBreakOrNul(command)) throw AppError(QStringLiteral("ftp命令含有换行符或空字符，不能发送！"));
}

// For example "a b/50%" becomes "a%20b/50%25".
QByteArray FtpPathSegment(const QByteArray& encodedName) {
    // '/' stays a level separator; every other byte outside the unreserved set is escaped.
    return encodedName.toPercentEncoding(QByteArrayLiteral("/"));
}
