#pragma once

#include <QString>
#include <functional>

class FtpClient;
class ProgressReporter;
struct PartSet;

// What a file's name on the FTP server carries while its upload runs: the final name
// followed by this suffix, in the same folder.
inline const QString kFtpTemporarySuffix = QStringLiteral(".yctmp");
QString FtpTemporaryName(const QString& finalName);
// Letter case ignored, as the existence check ignores it.
bool IsFtpTemporaryName(const QString& name);

// One local file to the FTP server, under the file-name part of its path, without ever
// leaving an incomplete file under that name. The file travels under its temporary name and
// takes the final name only once it is complete; until then an older copy stays as it was.
//
//   APPE not refused yet on this login:
//     cut parts -> STOR tmp "" -> [stop check, pause, APPE tmp part i]* ----------+
//                                   | APPE refused (4xx/5xx): the client keeps it   |
//                                   v                                               |
//   APPE refused before:  STOR tmp <- whole local file, held to the parts' rate ---+
//     -> SIZE tmp == local size (where the server has SIZE)
//     -> RNFR tmp, RNTO final;  RNTO refused -> DELE final -> RNFR tmp, RNTO final
//   A failure anywhere: DELE tmp where the server lets us (on a new login when the
//   connection was lost, never after a stop), and the error goes to the caller.
class FtpUploader {
public:
    struct Hooks {
        std::function<void()> checkStop;  // throws when the run must end now
        std::function<bool()> stopAsked;
        std::function<void(int ms)> sleep;
    };

    FtpUploader(FtpClient& client, ProgressReporter& reporter, Hooks hooks);

    // Sends the file and returns its size; throws what ended the upload.
    qint64 Upload(const QString& localPath, const QString& partFolder, int partPauseMs);

    // The send rate of the part rhythm (1 MiB, then the pause) with the line's time taken
    // as nothing: bytes per second, 0 (no limit) when there is no pause.
    static qint64 PacedRate(int partPauseMs);

private:
    qint64 SendToTemporary(const QString& localPath, const QString& tmp, const QString& partFolder, int partPauseMs);
    void SendParts(const QString& tmp, const PartSet& parts, int partPauseMs);
    void SendWhole(const QString& localPath, const QString& tmp, qint64 size, int partPauseMs);
    void CheckRemoteSize(const QString& tmp, qint64 localSize);
    void PutInPlace(const QString& tmp, const QString& finalName);
    void RemoveTemporary(const QString& tmp) noexcept;

    FtpClient& client_;
    ProgressReporter& reporter_;
    Hooks hooks_;
};
