#include "db/FreeTdsServerSection.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <mutex>

#include "base/AppError.h"

namespace {

constexpr char kConfVariable[] = "FREETDSCONF";

// freetds.conf ends a value at a line break and takes "#" and ";" for comments, "[" for a section.
void RefuseConfBreakers(const QString& what, const QString& value) {
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(u'#'), QChar(u';'), QChar(u'['), QChar(u']')}) {
        if (value.contains(c)) {
            throw AppError(QStringLiteral("%1 cannot be written into freetds.conf: it holds a line break, "
                                          "\"#\", \";\", \"[\" or \"]\"")
                               .arg(what));
        }
    }
}

QString Line(const char* key, const QString& value) {
    return u'\t' + QString::fromLatin1(key) + QStringLiteral(" = ") + value + u'\n';
}

struct ConfFile {
    std::mutex mutex;
    std::unique_ptr<QTemporaryDir> dir;
    QMap<QString, QString> sections;  // name -> text

    QString Path() const { return dir->filePath(QStringLiteral("freetds.conf")); }
    void Open();
    void Write() const;
};

ConfFile& TheConfFile() {
    static ConfFile file;
    return file;
}

// Names the file once, before any FreeTDS connection reads FREETDSCONF through it.
void ConfFile::Open() {
    if (dir) return;
    const QByteArray named = qgetenv(kConfVariable);
    if (!named.isEmpty()) {
        throw AppError(QStringLiteral("[Db] CaFile cannot be applied: FREETDSCONF names %1, whose servers the "
                                      "program's own freetds.conf would hide; give their sections a \"ca file\" "
                                      "and leave CaFile out")
                           .arg(QString::fromLocal8Bit(named)));
    }
    auto made = std::make_unique<QTemporaryDir>();
    if (!made->isValid())
        throw AppError(QStringLiteral("Cannot make a folder for freetds.conf: ") + made->errorString());
    dir = std::move(made);
    Write();
    qputenv(kConfVariable, QFile::encodeName(Path()));
}

// Replaced whole, so a connection reading it meanwhile sees the old file or the new one.
void ConfFile::Write() const {
    QSaveFile file(Path());
    QByteArray text;
    for (const QString& section : sections) text += section.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(Path(), file.errorString()));
    }
}

}  // namespace

QString FreeTdsSectionText(const QString& sectionName, const QString& server, const QString& caFile, bool encrypt) {
    RefuseConfBreakers(QStringLiteral("The server"), server);
    RefuseConfBreakers(QStringLiteral("[Db] CaFile"), caFile);
    if (!QFileInfo(caFile).isFile() || !QFileInfo(caFile).isReadable()) {
        throw AppError(QStringLiteral("[Db] CaFile %1 is not a readable file").arg(caFile));
    }
    QString host = server.trimmed();
    QString text = u'[' + sectionName + QStringLiteral("]\n");
    const qsizetype comma = host.lastIndexOf(u',');
    const qsizetype backslash = host.indexOf(u'\\');
    QString where;
    if (comma >= 0) {
        where = Line("port", host.mid(comma + 1).trimmed());
        host = host.left(comma).trimmed();
    } else if (backslash >= 0) {
        where = Line("instance", host.mid(backslash + 1).trimmed());
        host = host.left(backslash).trimmed();
    }
    text += Line("host", host) + where + Line("tds version", QStringLiteral("7.4")) +
            Line("client charset", QStringLiteral("UTF-8"));
    if (encrypt) text += Line("encryption", QStringLiteral("require"));
    return text + Line("ca file", caFile);
}

QString FreeTdsServerSection(const QString& server, const QString& caFile, bool encrypt) {
    const QByteArray key = (server + u'\n' + caFile + u'\n' + (encrypt ? u'1' : u'0')).toUtf8();
    const QString name =
        QStringLiteral("yingce_") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    const QString text = FreeTdsSectionText(name, server, caFile, encrypt);
    ConfFile& file = TheConfFile();
    const std::lock_guard lock(file.mutex);
    file.Open();
    if (!file.sections.contains(name)) {
        file.sections.insert(name, text);
        try {
            file.Write();
        } catch (...) {
            file.sections.remove(name);
            throw;
        }
    }
    return name;
}
