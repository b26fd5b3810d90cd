#pragma once

// The transfer service against real databases: a PostgreSQL system database listing the
// account sets, one account-set database each, a config.ini in a temporary program folder,
// the FakeClock, the RecordingSink and a ScriptedStore in each chosen store slot.
//
//   AddAccountSet(3, "A", {{.picfileid = 1, .filename = "a.jpg"}});
//   BakFile("a.jpg");
//   WriteSettings(FtpBackup());
//   CreateService();
//   Store(StoreKind::Ftp).SetBehaviour(ScriptedStore::Returns(""));
//   SwitchOn();  ...  SwitchOff();

#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>

#include "base/ProcessValues.h"
#include "config/ServiceSettings.h"
#include "db/DataModule.h"
#include "logs/LogWriter.h"
#include "service/TransferService.h"
#include "support/FakeClock.h"
#include "support/PgFixture.h"
#include "support/RecordingSink.h"
#include "support/ScriptedStore.h"

class ServiceTest : public PgTest {
protected:
    // 10:00:00 of the monotonic clock, so that times read as in the examples.
    static constexpr qint64 kStartMs = 36'000'000;

    void SetUp() override;
    void TearDown() override;

    // An account set of the system database with its own aa_picfile; returns its database.
    QString AddAccountSet(int id, const QString& name, const QList<PicRow>& rows = {});
    // The next service sees none of the account sets added so far.
    void ClearAccountSets() { accountSets_.clear(); }

    ServiceSettings FtpBackup() const;  // backup from BakFolder() to the FTP store
    static void EnableBaidu(ServiceSettings& s);
    static void EnableDingtalk(ServiceSettings& s);
    void WriteSettings(const ServiceSettings& settings);

    // Builds the data module (with its first LoadProfile) and the service, with a scripted
    // driver in each slot whose flag in `built` is true. Replaces any earlier service.
    void CreateService(std::array<bool, 3> built = {true, true, true});
    void DestroyService();

    TransferService& Service() { return *service_; }
    DataModule& Data() { return *data_; }
    ScriptedStore& Store(StoreKind kind) { return *stores_[static_cast<int>(kind)]; }

    // The service switch, as the main window presses it; SwitchOff waits for the sequences.
    void SwitchOn();
    void SwitchOff();

    QString ProgramFolder() const { return dir_.path(); }
    QString BakFolder() const { return dir_.path() + QStringLiteral("/bak/"); }
    QString RestoreFolder() const { return ProgramFolder() + QStringLiteral("/restore/"); }
    void BakFile(const QString& name, const QByteArray& content = QByteArrayLiteral("picture"));

    // Waits in real time (the worker runs on the FakeClock as fast as it can).
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
    bool WaitForEntryText(const QString& text, int timeoutMs = 20000);
    bool WaitForFakeTime(qint64 ms, int timeoutMs = 20000);  // until the clock reads kStartMs + ms
    // Entries of the kind so far, oldest first.
    QStringList TextsOfKind(EntryKind kind) const;

    QTemporaryDir dir_;
    FakeClock clock_{kStartMs};
    // When set before CreateService, the service runs on it instead (a benchmark's real clock).
    Clock* serviceClock_ = nullptr;
    RecordingSink sink_;
    // When set before CreateService, the service tells this sink instead (one that also tells sink_).
    UiSink* serviceSink_ = nullptr;
    SetupSettings setup_;
    QStringList userNames_;  // xt_userinfo of the next service's system database (its customer first)
    std::unique_ptr<ProcessValues> values_;

private:
    QList<AccountSetRow> accountSets_;
    std::unique_ptr<LogWriter> log_;
    std::unique_ptr<DataModule> data_;
    std::array<std::unique_ptr<ScriptedStore>, 3> stores_;
    std::unique_ptr<TransferService> service_;
};
