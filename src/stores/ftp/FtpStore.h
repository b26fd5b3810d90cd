#pragma once

#include <QString>
#include <optional>

#include "net/FtpClient.h"
#include "stores/StoreEntryLoop.h"
#include "stores/ftp/FtpUploadNames.h"

// An upload goes to the FTP server in parts of this size, each appended to the remote file.
inline constexpr qint64 kFtpPartSize = 1'048'576;

// The FTP store: moves the files of the run's file list between the local backup or
// restore folder and the folder F_folder under the FTP login folder, or, in probe
// mode, sends (and in restore mode fetches back) a generated test file.
//
// A run (the shared entry loop) logs in: connect and FEAT, the control-connection encoding,
// the remote folder entered level by level (each level made when missing; in a restore never
// made: a missing or empty folder fails the run uncounted), then each entry of the file list.
// The login of a transfer run stays for the next row's run while the login settings and the
// direction are the same (FtpKeptLogin): idle for longer than kFtpKeepAliveAfterMs it is
// asked NOOP before use; a lost line (in that NOOP or the first entry) or a refusal of the
// first entry on it gives a new login and the entry once more, never counted. It ends after a
// stop, a lost line, a probe, kFtpSessionIdleEndMs without a run, or EndSession() (the
// worker's end); all on the runs' own thread.
// Files go up under a temporary name of their own attempt as an empty STOR followed by one
// APPE per 1 MiB part file (one paced STOR where the server refuses APPE, one STOR without
// a part pause), are checked with SIZE and renamed into place, an older copy stepping aside
// on servers that will not rename onto a name (FtpUploader):
//
//   cut parts -> STOR tmp "" -> [stop check, pause, APPE tmp part i]* -> SIZE -> RNFR/RNTO
//
// A file is looked up by SIZE of its exact name; only a server that cannot answer SIZE has
// the folder listed, once per run.
//
// A stop reaches the run as a dropped connection: the stop thread only sets flags
// (RequestDisconnect); the work events and the checks between parts and entries see them on
// the run's own thread, and the run reports "Socket Error # ..." as for any lost connection.
// Idle time after which a kept login is asked NOOP before it is used again, and after which it
// ends: inside the idle times FTP servers give (two minutes and more).
inline constexpr qint64 kFtpKeepAliveAfterMs = 60'000;
inline constexpr qint64 kFtpSessionIdleEndMs = 100'000;

class FtpStore final : public StoreEntryLoop {
public:
    // lane: which of the store's connections this is (FtpLanes); each has a part folder of
    // its own, as lanes cut their files into parts at the same time.
    explicit FtpStore(int lane = 0);

    void RequestDisconnect() override;  // any thread
    void EndIdleSession(qint64 nowMs) override;
    void EndSession() override;
    // The last run's login was turned away for the server's number of connections (421).
    bool TurnedAway() const { return turnedAway_; }

    // The outcome of every entry, or the failure of the run as a whole, and the FTP elapsed
    // text.
    void RunFtpStore(StoreRun& run) { Run(run); }

    // Whether the server holds a copy of a local file of that size: every file, empty ones
    // too. The upload and the verification's checker both follow it.
    static bool StoreKeeps(qint64 /*localSize*/) { return true; }

    // In the current remote folder: Done when the name (the file-name part of it when
    // byFileName) is there, spelt exactly so, NotOnStore when it is not, else a failure with
    // its "序号..." text. Sets the file size from the server's SIZE answer (-1 when the server
    // gives none).
    EntryResult FtpFileCheck(const QString& name, bool byFileName);
    // The current local path to the server, or the server's file back to it.
    EntryResult FtpUploadFile();
    EntryResult FtpDownloadFile();

private:
    // The protocol the shared loop drives.
    void Open() override;
    QString WriteTestFile() override;
    EntryResult Upload(const StoreEntry& entry) override;
    EntryResult Download(const StoreEntry& entry) override;
    [[noreturn]] void RaiseStop() override;
    QString RunFailureText(const std::exception& e) override;
    void Close() override;

    const ServiceSettings& Settings() const { return CurrentRun().settings; }
    // A restore of rows (not a probe): no folder is made, and an empty folder is away.
    bool RestoringRows() const;
    void CheckStop();

    // Work events of the client (MyidFTPWorkBegin, MyidFTPWork); false aborts the transfer.
    bool OnWorkEvent(const FtpWorkEvent& event);
    bool MyidFTPWorkBegin(const FtpWorkEvent& event);
    bool MyidFTPWork(const FtpWorkEvent& event);
    void FtpShowProgress(qint64 count);

    EntryResult LookUp(const QString& name);

    // The kept login (FtpStore_Session.cpp).
    QStringList LoginKey() const;
    // A new login into the run's folder; true when a level of the folder had to be made.
    bool LogIn();
    void ResumeLogin();
    // After the first entry on a resumed login: true when it failed in a way a stale login
    // explains, and a new login is now in place for the entry to go again.
    bool LoggedInAgainAfter(const EntryResult& first);
    bool KeepsLogin() const;
    QString PartFolder() const;

    const int lane_;
    FtpClient client_;                      // MyidFTP
    FtpLeftovers leftovers_;                // upload attempts a later upload still has to tidy
    std::optional<QStringList> keptLogin_;  // what the kept login was made for
    qint64 lastUseMs_ = 0;                  // when the kept login's last run ended
    bool resumed_ = false;                  // the run's login was kept, and no entry has used it yet
    bool turnedAway_ = false;

    // The item number is kept from run to run: a failure before the first entry carries the
    // last one.
    QString localPath_;   // the current local path
    int detailFlag_ = 0;  // 1 while a data transfer runs, 0 while a listing runs
    qint64 fileSize_ = 0;
};
