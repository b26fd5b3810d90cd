#include <utility>

#include "config/SetupSettings.h"
#include "stores/ftp/FtpLogin.h"
#include "stores/ftp/FtpRemoteFolder.h"
#include "stores/ftp/FtpStore.h"
#include "transfer/Clock.h"

// Everything the login and its folder were made from: another value needs another login.
QStringList FtpStore::LoginKey() const {
    const FtpSettings& ftp = Settings().ftp;
    const SetupSettings& setup = CurrentRun().setup;
    return {ftp.F_host,     QString::number(ftp.F_port),
            ftp.F_username, ftp.F_password,
            ftp.F_folder,   QString::number(setup.ftpTls),
            setup.caBundle, RestoringRows() ? QStringLiteral("restore") : QStringLiteral("backup")};
}

bool FtpStore::LogIn() {
    EndSession();
    const ServiceSettings& settings = Settings();
    try {
        LogInFtpStore(client_, settings.ftp, CurrentRun().setup);
    } catch (...) {
        // "421 Too many connections": the server's greeting, before any login.
        turnedAway_ = client_.LastReply().code == 421;
        throw;
    }
    bool made = false;
    if (RestoringRows()) {
        EnterExistingFtpFolder(client_, settings.ftp.F_folder);
    } else {
        made = EnterFtpFolder(client_, settings.ftp.F_folder);
    }
    // Only rows keep their login; a probe checks the settings as a new run would.
    if (CurrentRun().mode == StoreMode::Transfer) keptLogin_ = LoginKey();
    return made;
}

// The folder may have changed since the last row: names are looked up afresh.
void FtpStore::ResumeLogin() {
    client_.ForgetListings();
    if (CurrentRun().clock.MonotonicMs() - lastUseMs_ < kFtpKeepAliveAfterMs) {
        resumed_ = true;
        return;
    }
    try {
        client_.SendCommand(QStringLiteral("NOOP"));
        resumed_ = true;
    } catch (const FtpSocketError&) {
        LogIn();
    }
}

// A line that died while the login was idle (the server restarted, a router forgot the
// connection), or a folder removed meanwhile (a refusal, and the new login had to make the
// folder), says nothing about the file. Any other refusal stands as it is.
bool FtpStore::LoggedInAgainAfter(const EntryResult& first) {
    const bool resumed = std::exchange(resumed_, false);
    const bool lost = first.kind == OutcomeKind::Network;
    if (!resumed || StopAsked() || !(lost || first.kind == OutcomeKind::Refused)) return false;
    const bool made = LogIn();
    return lost || made;
}

bool FtpStore::KeepsLogin() const {
    return keptLogin_ && client_.IsConnected() && CurrentRun().mode == StoreMode::Transfer && !StopAsked();
}

void FtpStore::EndIdleSession(qint64 nowMs) {
    if (keptLogin_ && nowMs - lastUseMs_ >= kFtpSessionIdleEndMs) EndSession();
}

void FtpStore::EndSession() {
    keptLogin_.reset();
    client_.Disconnect();
}
