#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "stores/ftp/FtpUploadNames.h"

class AppError;
class FtpClient;
class FtpReplyError;

// The longest file name that the file systems of FTP servers take: 255 bytes as the server
// is sent them on Linux, 255 characters on Windows.
inline constexpr qsizetype kFtpNameMaxBytes = 255;
class ProgressReporter;
struct PartSet;

// One local file to the FTP server, under the file-name part of its path, without ever
// leaving an incomplete file under that name nor losing the older copy there. The file
// travels under a temporary name of its own attempt and takes the final name only once it
// is complete; until then an older copy stays as it was.
//
//   a part pause, and APPE not refused yet on this login:
//     cut parts -> STOR tmp "" -> [stop check, pause, APPE tmp part i]* ----------+
//                                   | APPE refused (4xx/5xx): the client keeps it   |
//                                   v                                               |
//   APPE refused before, or no pause:                                               |
//                          STOR tmp <- whole local file, held to the parts' rate ---+
//     -> SIZE tmp == local size (where the server has SIZE)
//     -> a copy under the final name of the same size: RETR final into the part folder,
//        compared byte for byte with the local file (a refusal or a lost line fails the file,
//        nothing replaced)
//     -> an older copy under the final name of other bytes, of another size, or of a size the
//        server does not tell: RNFR final, RNTO kept (KeptCopyName, "a.<date-time>.jpg"),
//        never deleted
//     -> RNFR tmp, RNTO final
//          RNTO refused (a server that will not rename onto a name):
//            RNFR final, RNTO aside -> RNFR tmp, RNTO final
//     -> SIZE final == local size (where the server has SIZE) -> DELE aside
//   A failure anywhere (on a new login when the connection was lost, never after a stop):
//     older copy aside -> RNFR aside, RNTO final (put back); once the new copy took the
//     final name, DELE aside only when SIZE final is the new copy's size;
//     DELE tmp, unless the final name may be empty: then the temporary copy stays, complete
//     or not, beside the older copy under its aside name. The error goes to the caller.
//   What could not be tidied (a stop, a server gone, a file held) is kept in the store's
//   leftovers and tidied the same way before the next upload into that folder; what an
//   earlier run of the program left there is found by listing the folder (FtpFolderTidy).
//   A final name longer than kFtpNameMaxBytes is refused before anything is sent.
class FtpUploader {
public:
    struct Hooks {
        std::function<void()> checkStop;  // throws when the run must end now
        std::function<bool()> stopAsked;
        std::function<void(int ms)> sleep;
        // An error record of what was found and done in the folder (an older copy put back).
        std::function<void(const QString& message)> record = {};
        // The local time that names a kept copy.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    FtpUploader(FtpClient& client, ProgressReporter& reporter, Hooks hooks, FtpLeftovers& leftovers);

    // Sends the file and returns its size; throws what ended the upload.
    qint64 Upload(const QString& localPath, const QString& partFolder, int partPauseMs);

    // The send rate of the part rhythm (1 MiB, then the pause) with the line's time taken
    // as nothing: bytes per second, 0 (no limit) when there is no pause.
    static qint64 PacedRate(int partPauseMs);

private:
    void CheckNameFits(const QString& finalName) const;
    qsizetype EncodedSize(const QString& name) const;
    AppError NameTooLong(const QString& finalName, const FtpReplyError& refusal) const;
    qint64 SendToTemporary(const QString& localPath, const QString& partFolder, int partPauseMs);
    void SendParts(const PartSet& parts, int partPauseMs);
    void SendWhole(const QString& localPath, qint64 size, int partPauseMs);
    void CheckRemoteSize(const QString& name, qint64 localSize);
    void PutInPlace();
    void KeepDifferingCopy();
    bool StandingCopyIsTheSame();
    bool StepAside();
    void DropAside();
    void TidyLeftovers();
    void Tidy() noexcept;
    bool TidyAttempt(FtpLeftover& attempt);
    bool PutOlderCopyBack(const FtpUploadNames& names);
    bool PutKeptCopyBack(const FtpUploadNames& names);
    bool DropAsideIfFinalStands(const FtpUploadNames& names, qint64 newSize);
    FtpLeftover Attempt() const;

    FtpClient& client_;
    ProgressReporter& reporter_;
    Hooks hooks_;
    FtpLeftovers& leftovers_;

    // The attempt under way.
    FtpUploadNames names_;
    QString localPath_;
    QString partFolder_;
    bool asideMayHold_ = false;  // the older copy may stand under the aside name
    bool keepAside_ = false;     // the aside name is a kept copy's: it stays once the new copy stands
    bool placed_ = false;        // the new copy stands under the final name
    qint64 size_ = -1;           // the new copy's size, once sent
};
