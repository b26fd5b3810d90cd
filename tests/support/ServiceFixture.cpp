/*
 * Builds a whole transfer service for a test, on test databases and with scripted stores in place
 * of real ones. A test first adds its account sets and then calls CreateService(), which writes
 * those sets into a new system database and wires values, log, data module, service and stores
 * together. SwitchOn() and SwitchOff() drive the service, and the wait helpers poll in real time
 * while the service may run on a fake clock.
 */
#include "support/ServiceFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <chrono>
#include <thread>

#include "config/SettingsFile.h"
#include "support/ByteFiles.h"

void ServiceTest::SetUp() {
    PgTest::SetUp();
    // A skip or fatal failure in the base only returns from its own SetUp(), so it has to be
    // checked here.
    if (IsSkipped() || HasFatalFailure()) return;
    setup_ = OdbcSetup();
    QDir().mkpath(BakFolder());
}

void ServiceTest::TearDown() {
    // The service goes first, since the base then drops the databases it works on.
    DestroyService();
    PgTest::TearDown();
}

QString ServiceTest::AddAccountSet(int id, const QString& name, const QList<PicRow>& rows) {
    const QString database = CreateAccountSetDb(rows);
    // Only remembered here; the row reaches a database when CreateService() runs, so sets added
    // later are not seen by a service already built.
    accountSets_.append({.sysinfoid = id, .accountname = name, .databasename = database});
    return database;
}

ServiceSettings ServiceTest::FtpBackup() const {
    ServiceSettings s;
    s.M_flag0 = 1;
    s.Bak_path = BakFolder();
    s.ftp.F_flag = 1;
    s.ftp.F_host = QStringLiteral("127.0.0.1");
    s.ftp.F_username = QStringLiteral("ftpuser");
    s.ftp.F_password = QStringLiteral("ftppw");
    s.ftp.F_folder = QStringLiteral("pictures");
    return s;
}

void ServiceTest::EnableBaidu(ServiceSettings& s) {
    s.baidu.B_N_flag = 1;
    s.baidu.B_N_code = QStringLiteral("auth-code");
}

void ServiceTest::EnableDingtalk(ServiceSettings& s) {
    s.dingtalk.D_flag = 1;
    s.dingtalk.D_clientid = QStringLiteral("client");
    s.dingtalk.D_clientsecret = QStringLiteral("secret");
    s.dingtalk.D_userid = QStringLiteral("staff");
    s.dingtalk.D_spacename = QStringLiteral("space");
    s.dingtalk.D_folder = QStringLiteral("pictures");
}

void ServiceTest::WriteSettings(const ServiceSettings& settings) { SaveDialogSettings(ProgramFolder(), settings); }

void ServiceTest::CreateService(std::array<bool, 3> built) {
    // Makes a second call in one test start from nothing.
    DestroyService();
    values_ = std::make_unique<ProcessValues>();
    values_->programFolder = ProgramFolder();
    values_->InitGlobalNames(QString(), QString(), QString());
    values_->db = {Pg().Server(), CreateSystemDb(accountSets_, userNames_), Pg().user, Pg().password};
    values_->databaseReady = true;
    log_ = std::make_unique<LogWriter>(ProgramFolder());
    data_ = std::make_unique<DataModule>(*values_, setup_, *log_);
    data_->LoadProfile();
    Clock& clock = serviceClock_ ? *serviceClock_ : clock_;
    service_ = std::make_unique<TransferService>(*values_, *data_, setup_, serviceSink_ ? *serviceSink_ : sink_, clock);
    for (int i = 0; i < 3; ++i) {
        // The index doubles as the StoreKind: {true, false, true} builds drivers for kinds 0 and 2
        // and leaves stores_[1] null.
        if (!built[i]) continue;
        stores_[i] = std::make_unique<ScriptedStore>(*service_, static_cast<StoreKind>(i));
        service_->SetStoreDriver(static_cast<StoreKind>(i), stores_[i].get());
    }
}

void ServiceTest::DestroyService() {
    for (auto& store : stores_) {
        // A behaviour blocked in WaitUntilReleased() would otherwise hold its thread while the
        // service is being destroyed. The service holds raw pointers to the stores, so it goes
        // before them, and the rest follows in reverse order of creation.
        if (store) store->Release();
    }
    service_.reset();
    for (auto& store : stores_) store.reset();
    data_.reset();
    log_.reset();
    values_.reset();
}

void ServiceTest::SwitchOn() {
    service_->SetRunning(true);
    service_->UpdateService();
}

void ServiceTest::SwitchOff() {
    // The stop sequence's 15 s are polls on the clock; on the FakeClock they would pass
    // before the worker thread is even scheduled, so each pause takes a little real time.
    clock_.SetSleepHook([](qint64) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
    service_->SetRunning(false);
    service_->UpdateService();
    // The hook must stay in place until the background threads have ended, as they may still be
    // sleeping on the clock.
    service_->WaitForBackgroundThreads();
    clock_.SetSleepHook({});
}

void ServiceTest::BakFile(const QString& name, const QByteArray& content) {
    ASSERT_TRUE(WriteFileBytes(BakFolder() + name, content)) << name.toStdString();
    // Written well before its row is picked, as the business program does: the worker takes
    // it at once instead of waiting for it to settle.
    QFile file(BakFolder() + name);
    // setFileTime() works only on an open file. The time is set an hour back.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

bool ServiceTest::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // a timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ServiceTest::WaitForEntryText(const QString& text, int timeoutMs) {
    return sink_.WaitForEntryText(text, timeoutMs);
}

bool ServiceTest::WaitForFakeTime(qint64 ms, int timeoutMs) {
    // ms counts from the fake clock's start: 5000 waits for kStartMs + 5000, while timeoutMs
    // limits the real time spent.
    return WaitUntil([&] { return clock_.MonotonicMs() >= kStartMs + ms; }, timeoutMs);
}

QStringList ServiceTest::TextsOfKind(EntryKind kind) const {
    QStringList texts;
    for (const ListEntry& e : sink_.EntriesOfKind(kind)) texts.append(e.text);
    return texts;
}
