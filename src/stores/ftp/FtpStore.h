#pragma once

#include <QString>
#include <optional>

#include "net/FtpClient.h"
#include "service/ProgressReporter.h"
#include "service/StoreDriver.h"

class TransferService;
struct PartSet;

// An upload goes to the FTP server in parts of this size, each appended to the remote file.
inline constexpr qint64 kFtpPartSize = 1'048'576;

// FtpFileCheck's outcome when the server does not have the file; a restore counts it as
// missing rather than failed.
inline const QString kFtpNotOnServer = QStringLiteral("ftp服务器上图文不存在！");

// The FTP store: moves the files of the service's file list between the local backup or
// restore folder and the folder F_folder under the FTP login folder, or, in verification
// mode, sends (and in restore mode fetches back) a generated test file.
//
// One run is one login: connect and FEAT, the control-connection encoding, the remote
// folder (made when missing), then each entry of the file list, and always a disconnect at
// the end through the service's stop check. Files go up as an empty STOR followed by one
// APPE per 1 MiB part file, checked with SIZE afterwards:
//
//   cut parts -> STOR "" -> [stop check, pause, APPE part i]* -> SIZE == local size
//
// A stop reaches the run as a dropped connection: the stop thread only sets flags
// (RequestDisconnect); the work events and the checks between parts and entries see them on
// the run's own thread, and the run reports "Socket Error # ..." as for any lost connection.
class FtpStore final : public StoreDriver {
public:
    explicit FtpStore(TransferService& service);

    QString Run(int mode) override { return RunFtpStore(mode); }
    void RequestDisconnect() override;  // any thread
    void DisconnectNow() override;      // the run's own thread

    // Empty when every entry succeeded, else one "序号..." message per failed entry, or the
    // one message of a failure of the run as a whole. Leaves the missing count and the FTP
    // elapsed text in the service's state.
    QString RunFtpStore(int mode);

    // In the current remote folder: empty when the name (the file-name part of it when
    // byFileName) is there, "ftp服务器上图文不存在！" when it is not, else a "序号..." message.
    // Sets the file size from the server's SIZE answer (-1 when the server gives none).
    QString FtpFileCheck(const QString& name, bool byFileName);
    // The current local path to the server, or the server's file back to it; empty on success.
    QString FtpUploadFile();
    QString FtpDownloadFile();

private:
    void ConnectAndEnterFolder();
    void ChooseEncoding();
    void PrepareTestFile();
    QString TransferEntry(int index, const QString& entry, int mode);
    QString BackupEntry(const QString& entry, int mode);
    QString RestoreEntry(const QString& entry, int mode);
    QString RunFailureText(int mode, const QString& message) const;
    void Finish();

    bool StopRequested() const;
    void CheckStop();
    QString Numbered(const QString& text) const;

    // Work events of the client (MyidFTPWorkBegin, MyidFTPWork); false aborts the transfer.
    bool OnWorkEvent(const FtpWorkEvent& event);
    bool MyidFTPWorkBegin(const FtpWorkEvent& event);
    bool MyidFTPWork(const FtpWorkEvent& event);
    void FtpShowProgress(qint64 count);

    QString LookUp(const QString& name);
    void SendParts(const QString& remoteName, const PartSet& parts);
    void PauseBeforePart();
    void CheckRemoteSize(const QString& remoteName, qint64 localSize);
    QString PartFolder() const;

    TransferService& service_;
    FtpClient client_;  // MyidFTP
    // New for every run: what it believes the panel shows must not outlive the run, since
    // the other stores show and hide the same detail between runs.
    std::optional<ProgressReporter> reporter_;

    QString localPath_;   // the current local path
    QString remoteName_;  // the name the last successful check found, as the server spells it
    int itemNumber_ = 0;  // kept from run to run: a failure before the first entry carries the last one
    int detailFlag_ = 0;  // 1 while a data transfer runs, 0 while a listing runs
    qint64 fileSize_ = 0;
};
