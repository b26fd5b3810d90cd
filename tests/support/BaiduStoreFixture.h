#pragma once

// The Baidu store against the HTTPS fake, run as the worker runs it: over a store run of
// the test's own settings, file list and row remote id, with a temporary program folder,
// the system clock and a sink that records (and can call a hook on the transferring thread).
//
//   UseBackup();  BakFile("a.jpg", PatternBytes(10));  SetFiles({"a.jpg"});
//   const QString result = Run();  // the messages; Result() holds the typed result

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "stores/baidu/BaiduStore.h"
#include "support/FtpStoreFixture.h"
#include "support/HttpsFakeFixture.h"
#include "transfer/Clock.h"

class BaiduStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Baidu enabled with a redeemed code and a token of today.
    void UseBackup();
    void UseRestore();
    ServiceSettings& Settings() { return settings_; }
    BaiduStore& Store() { return *store_; }
    HttpsFakeFixture& Fake() { return *fake_; }

    void SetFiles(const QStringList& files) { files_ = files; }
    // snd_b_n_fs_id of the row (restore).
    void SetRowRemoteId(const QString& ids) { rowRemoteId_ = ids; }
    const QString& RowRemoteId() const { return rowRemoteId_; }
    // Runs the store and returns its messages; the typed result stays in Result().
    QString Run(StoreMode mode = StoreMode::Transfer);
    const StoreResult& Result() const { return result_; }
    // The new remote ids of the last run, or empty.
    QString NewRemoteId() const { return result_.newRemoteId.value_or(QString()); }
    // The clock later runs are given (the system clock unless a test sets its own).
    void UseClock(Clock& clock) { runClock_ = &clock; }
    // The service's stop, from any thread. Cleared by the next Run().
    void AskStop() { stop_ = true; }

    QString ProgramFolder() const { return dir_.path(); }
    QString BakFolder() const { return dir_.path() + QStringLiteral("/bak/"); }
    QString RestoreFolder() const { return dir_.path() + QStringLiteral("/restore/"); }
    void BakFile(const QString& name, const QByteArray& bytes);
    // "/apps/澄枫映册助手/" + name.
    static QString Remote(const QString& name);
    // Seeds the file on the netdisk; returns its fs_id as text.
    QString Seed(const QString& name, const QByteArray& bytes);

    int ErrorRecords(const QString& locationCode) const;
    QString ErrorLog() const;
    // Panel operations the store sent, in order.
    QList<ProgressOp> PanelOps() const;
    void Fail(const QString& route, const QString& kind, QJsonObject params = {});

    QTemporaryDir dir_;
    SetupSettings setup_;
    SystemClock clock_;
    HookedSink sink_;
    QString code_ = QStringLiteral("code-abc-123");

private:
    std::unique_ptr<HttpsFakeFixture> fake_;
    std::unique_ptr<BaiduStore> store_;
    ServiceSettings settings_;
    QStringList files_;
    QString rowRemoteId_;
    StoreResult result_;
    std::atomic<bool> stop_{false};
    Clock* runClock_ = &clock_;
};
