#pragma once

// The Baidu store against the HTTPS fake, with the service object it works for: a
// temporary program folder, the system clock, a sink that records (and can call a hook on
// the transferring thread), no database (the store never needs one).
//
//   UseBackup();  BakFile("a.jpg", PatternBytes(10));  SetFiles({"a.jpg"});
//   const QString result = Run();

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "config/SetupSettings.h"
#include "transfer/Clock.h"
#include "service/TransferService.h"
#include "stores/baidu/BaiduStore.h"
#include "support/FtpStoreFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/StoreService.h"

class BaiduStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Baidu enabled with a redeemed code and a token of today.
    void UseBackup();
    void UseRestore();
    ServiceSettings& Settings() { return service_->settings; }
    TransferState& State() { return service_->state; }
    BaiduStore& Store() { return *store_; }
    HttpsFakeFixture& Fake() { return *fake_; }

    void SetFiles(const QStringList& files) { service_->state.fileList = files; }
    QString Run(int mode = StoreMode::kTransfer);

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
    QList<int> PanelOps() const;
    void Fail(const QString& route, const QString& kind, QJsonObject params = {});

    QTemporaryDir dir_;
    SetupSettings setup_;
    SystemClock clock_;
    HookedSink sink_;
    QString code_ = QStringLiteral("code-abc-123");

private:
    std::unique_ptr<HttpsFakeFixture> fake_;
    std::unique_ptr<BaiduStore> store_;
    std::unique_ptr<StoreService> harness_;
    TransferService* service_ = nullptr;
};
