#pragma once

#include <QFile>
#include <QString>

// The program's files in folders where a name may have been planted by someone else: every
// file is made fresh under a name nobody could know beforehand, or opened without following
// a link, so a link under an expected name never sends a write elsewhere.
namespace PrivateFiles {

// A new folder inside `parent` (made when missing) named `prefix` and random characters,
// only this account may enter it. Empty with *why when it cannot be made.
QString MakeFreshFolder(const QString& parent, const QString& prefix, QString* why);

// Removes `path` and what is below it; links are removed as themselves, never followed.
bool RemoveTree(const QString& path, QString* why = nullptr);

// Opens `file` on the new file `path`, only when nothing stands under that name (a link
// there fails the open). `permissions` is the Linux mode before the umask.
// *why (when given) says why it failed.
bool OpenFresh(QFile& file, const QString& path, QIODevice::OpenMode mode, unsigned permissions = 0640,
               QString* why = nullptr);

// Opens `file` on the existing plain file `path` for reading and writing, never through a link.
bool OpenPlain(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* why = nullptr);

// Gives `from` the name `to`, replacing what stood there (a link as itself, never its target).
bool ReplaceByRename(const QString& from, const QString& to, QString* why = nullptr);

// Whether the process with this id still runs (what it made is then still in use).
bool ProcessRuns(qint64 processId);

}  // namespace PrivateFiles

// Writes a file whole: the bytes go to a fresh temporary file beside it that takes the name
// only at Commit(), replacing what stood there (a link there is replaced as itself, its target
// never written). Until then, and after a failure, the file under the name is as it was. Used
// like QSaveFile, which follows a link under the name and rewrites the file it points to.
class SafeSaveFile : public QFile {
public:
    explicit SafeSaveFile(QString path, unsigned permissions = 0640);
    ~SafeSaveFile() override;

    // Only QIODevice::WriteOnly (with or without ReadOnly) is meaningful.
    bool open(OpenMode mode) override;
    // Everything written is on disk under the final name; false, with errorString(), otherwise.
    bool commit();
    QString errorString() const;
    // The final name, as QSaveFile gives it (messages name the file the user knows).
    QString fileName() const override { return finalPath_; }

private:
    QString finalPath_;
    QString temporary_;
    unsigned permissions_;
    QString error_;
};
