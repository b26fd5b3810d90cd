#include "stores/RestoredFilePlacement.h"

#include <QFile>
#include <QFileInfo>

#include "base/AppError.h"
#include "base/LocalFileError.h"
#include "stores/FileReplace.h"
#include "stores/LocalDownloadName.h"

namespace {

// "(找回)", "(找回2)", ... up to this many.
constexpr int kMaxBesideCopies = 99;
constexpr qint64 kCompareChunk = 1024 * 1024;

// "a.jpg" -> "a (找回).jpg", "a (找回2).jpg"; the extension is what follows the last dot
// after the first character (".hidden" has none).
QString BesideName(const QString& name, int number) {
    const QString mark = number == 1 ? QStringLiteral(" (找回)") : QStringLiteral(" (找回%1)").arg(number);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return name + mark;
    return name.left(dot) + mark + name.mid(dot);
}

bool SameBytes(const QString& a, const QString& b) {
    QFile left(a);
    QFile right(b);
    if (!QFileInfo(b).isFile() || left.size() != right.size()) return false;
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly)) return false;
    while (!left.atEnd()) {
        const QByteArray chunk = left.read(kCompareChunk);
        if (chunk.isEmpty() || chunk != right.read(kCompareChunk)) return false;
    }
    return right.atEnd();
}

QString PathBeside(const QString& target, const QString& name) { return QFileInfo(target).path() + u'/' + name; }

}  // namespace

QString RestoredPlace::Note() const {
    if (how != How::Beside) return {};
    return QStringLiteral("本地已有不同的同名文件，找回的图文存为“%1”").arg(QFileInfo(path).fileName());
}

RestoredPlace PlaceRestoredFile(const QString& downloaded, const QString& target, bool replace) {
    if (replace) {
        PutFileInPlace(downloaded, target);
        return {RestoredPlace::How::Replaced, target};
    }
    const QString name = QFileInfo(target).fileName();
    for (int number = 0; number <= kMaxBesideCopies;) {
        const QString candidate = number == 0 ? target : PathBeside(target, BesideName(name, number));
        if (number > 0) {
            const QString tooLong = LocalNameTooLong(QFileInfo(candidate).fileName());
            if (!tooLong.isEmpty())
                throw AppError(QStringLiteral("本地已有不同的%1，找回的图文无法另存：%2！").arg(name, tooLong));
        }
        const RestoredPlace::How how = number == 0 ? RestoredPlace::How::Placed : RestoredPlace::How::Beside;
        if (!QFileInfo::exists(candidate)) {
            // QFile::rename never replaces: a file that appeared meanwhile is looked at again.
            QFile file(downloaded);
            if (file.rename(candidate)) return {how, candidate};
            if (!QFileInfo::exists(candidate))
                throw LocalFileError(QStringLiteral("无法写入文件%1：%2").arg(candidate, file.errorString()));
            continue;
        }
        if (SameBytes(downloaded, candidate)) {
            QFile::remove(downloaded);
            return {RestoredPlace::How::Identical, candidate};
        }
        ++number;
    }
    throw AppError(
        QStringLiteral("本地已有不同的%1和%2个找回的副本，找回的图文无法另存！").arg(name).arg(kMaxBesideCopies));
}
