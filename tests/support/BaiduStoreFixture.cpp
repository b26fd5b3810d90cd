#include "support/BaiduStoreFixture.h"

#include <QDir>

#include "support/ByteFiles.h"
#include "support/ErrorLogText.h"
#include "support/HttpTestSupport.h"
#include "support/StoreLogins.h"
#include "support/StoreRunner.h"
#include "support/TestSetup.h"

void BaiduStoreTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(BakFolder());
    QDir().mkpath(RestoreFolder());
    fake_ = std::make_unique<HttpsFakeFixture>();
    setup_ = TestSetupSettings();
    fake_->ApplyTo(setup_);
    store_ = std::make_unique<BaiduStore>(setup_);
}

void BaiduStoreTest::TearDown() {
    // The store goes first, while the fake it talks to still exists.
    store_.reset();
    fake_.reset();
}

void BaiduStoreTest::UseBackup() {
    ServiceSettings& s = settings_;
    s.M_flag0 = 1;
    s.M_flag1 = 0;
    s.Bak_path = BakFolder();
    s.Restore_path = RestoreFolder();
    ApplyBaiduLogin(s, *fake_, code_);
}

void BaiduStoreTest::UseRestore() {
    // Takes over the folders and login from the backup setup, then swaps the two flags.
    UseBackup();
    settings_.M_flag0 = 0;
    settings_.M_flag1 = 1;
}

QString BaiduStoreTest::Run(StoreMode mode) {
    stop_ = false;
    result_ =
        RunStore(*store_, mode, {settings_, setup_, sink_, *runClock_, ProgramFolder(), files_, rowRemoteId_, stop_});
    return result_.Messages();
}

void BaiduStoreTest::BakFile(const QString& name, const QByteArray& bytes) {
    ASSERT_TRUE(WriteFileBytes(BakFolder() + name, bytes)) << name.toStdString();
}

QString BaiduStoreTest::Remote(const QString& name) { return QStringLiteral("/apps/澄枫映册助手/") + name; }

QString BaiduStoreTest::Seed(const QString& name, const QByteArray& bytes) {
    return QString::number(fake_->SeedBaiduFile(Remote(name), bytes));
}

int BaiduStoreTest::ErrorRecords(const QString& locationCode) const {
    return int(ReadErrorLogText(ProgramFolder()).count(locationCode));
}

QString BaiduStoreTest::ErrorLog() const { return ReadErrorLogText(ProgramFolder()); }

QList<ProgressOp> BaiduStoreTest::PanelOps() const {
    QList<ProgressOp> ops;
    for (const auto& [op, count] : sink_.PanelOps()) ops << op;
    return ops;
}

void BaiduStoreTest::Fail(const QString& route, const QString& kind, QJsonObject params) {
    fake_->Fail(FakeFault(route, kind, std::move(params)));
}
