#include "support/DingtalkStoreFixture.h"

#include "support/StoreLogins.h"

#include <QDir>
#include <QFile>

#include "base/DateText.h"
#include "config/SettingsFile.h"
#include "support/ByteFiles.h"
#include "support/HttpTestSupport.h"
#include "support/TestSetup.h"

void RecordingDingtalkProgress::FileSize(qint64 bytes) { events << QStringLiteral("size %1").arg(bytes); }

void RecordingDingtalkProgress::StartPart(int partIndex, int partCount) {
    events << QStringLiteral("start %1/%2").arg(partIndex).arg(partCount);
}

// Byte reports stay out of events, so the recorded sequence does not depend on how often a
// transfer reports. The hook runs after the peak is updated and can, for example, set the stop
// flag in mid-transfer.
void RecordingDingtalkProgress::PartBytes(qint64 bytes) {
    peakBytes = qMax(peakBytes, bytes);
    if (onBytes) onBytes(bytes);
}

void RecordingDingtalkProgress::FinishPart(qint64 bytes) { events << QStringLiteral("finish %1").arg(bytes); }

void DingtalkStoreTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    fake_ = std::make_unique<HttpsFakeFixture>();
    ASSERT_TRUE(fake_->IsRunning());
    ding_ = std::make_unique<DingtalkFake>(*fake_);
    setup_ = TestSetupSettings();
    ding_->ApplyTo(setup_);
}

// The three workers were built on the session, so they go before it, and the fake stops last. It
// may be null when SetUp failed early.
void DingtalkStoreTest::TearDown() {
    restore_.reset();
    uploader_.reset();
    preparation_.reset();
    session_.reset();
    if (fake_) fake_->Stop();
}

void DingtalkStoreTest::UseUserSettings() { ApplyDingtalkLogin(settings_.dingtalk, QStringLiteral("pictures")); }

// The space must exist before the folder, whose creation needs the space id. The token's date
// comes from now_, the same time the session gets through env.now.
void DingtalkStoreTest::UsePrepared() {
    UseUserSettings();
    settings_.dingtalk.D_access_token = ding_->IssueToken();
    settings_.dingtalk.D_expires_in = 7200;
    settings_.dingtalk.D_date_token = DateText::DateTime(now_);
    settings_.dingtalk.D_useruid = DingtalkFake::UnionId();
    settings_.dingtalk.D_spaceid = ding_->AddSpace(settings_.dingtalk.D_spacename);
    std::tie(settings_.dingtalk.D_folderid, settings_.dingtalk.D_folderuid) =
        ding_->AddFolder(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folder);
}

DingtalkSession& DingtalkStoreTest::Session() {
    if (!session_) {
        DingtalkEnv env{settings_, setup_, dir_.path(), {}, {}, {}, {}, nullptr};
        env.writeKey = [this, write = DingtalkConfigWriter(dir_.path(), settings_)](QStringView key) {
            writtenKeys_ << key.toString();
            write(key);
        };
        env.errorRecord = [this](const QString& code, const QString& message) { errors_.append({code, message}); };
        env.stopRequested = [this] { return stop_.load(); };
        env.now = [this] { return now_; };
        env.steadyMs = [this] { return steadyMs_; };
        env.progress = &progress_;
        session_ = std::make_unique<DingtalkSession>(std::move(env));
    }
    return *session_;
}

DingtalkPreparation& DingtalkStoreTest::Preparation() {
    if (!preparation_) preparation_ = std::make_unique<DingtalkPreparation>(Session(), true);
    return *preparation_;
}

DingtalkUploader& DingtalkStoreTest::Uploader() {
    if (!uploader_) uploader_ = std::make_unique<DingtalkUploader>(Session());
    return *uploader_;
}

DingtalkRestore& DingtalkStoreTest::Restore() {
    if (!restore_) restore_ = std::make_unique<DingtalkRestore>(Session(), folderIndex_);
    return *restore_;
}

// mkpath also succeeds when the folder exists, so repeated calls are fine. A failed write marks
// the test as failed but still returns the path.
QString DingtalkStoreTest::BakFile(const QString& name, const QByteArray& bytes) const {
    QDir(dir_.path()).mkpath(QStringLiteral("bak"));
    const QString path = dir_.path() + QStringLiteral("/bak/") + name;
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
}

QString DingtalkStoreTest::ConfigFileText() const {
    QFile file(ConfigFilePath(dir_.path()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The length is in 16-bit units, not bytes: 10 bytes give 5 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

int DingtalkStoreTest::Count(const QString& route) const { return int(fake_->Requests(route).size()); }

void DingtalkStoreTest::Fail(const QString& route, const QString& kind, QJsonObject params) const {
    fake_->Fail(FakeFault(route, kind, std::move(params)));
}

QStringList DingtalkStoreTest::ErrorCodes() const {
    QStringList codes;
    for (const auto& [code, message] : errors_) codes << code;
    return codes;
}

QString DingtalkStoreTest::ErrorTexts() const {
    QString text;
    for (const auto& [code, message] : errors_) text += code + QLatin1Char(' ') + message + QLatin1Char('\n');
    return text;
}
