#pragma once

// The DingTalk protocol layer against the HTTPS fake: a temporary program folder, the
// service settings of the store, a local time the test sets, a stop flag, and the error
// records kept in a list.
//
//   UsePrepared();                      // token, unionId, space and folder already learned
//   const QString path = BakFile("a.jpg", PatternBytes(10));
//   EXPECT_TRUE(Uploader().DingtalkUploadFile(path).IsSuccess());

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "stores/dingtalk/DingtalkPreparation.h"
#include "stores/dingtalk/DingtalkRestore.h"
#include "stores/dingtalk/DingtalkSession.h"
#include "stores/dingtalk/DingtalkUploader.h"
#include "support/DingtalkFake.h"
#include "support/HttpsFakeFixture.h"

// Progress events in order ("size 2097152", "start 0/2", "finish 1048576"), with a hook
// called on the transferring thread after each report of bytes.
class RecordingDingtalkProgress final : public DingtalkProgress {
public:
    void FileSize(qint64 bytes) override;
    void StartPart(int partIndex, int partCount) override;
    void PartBytes(qint64 bytes) override;
    void FinishPart(qint64 bytes) override;

    QStringList events;
    qint64 peakBytes = 0;
    std::function<void(qint64 bytes)> onBytes;
};

class DingtalkStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the user enters: client id and secret, userid, space name, folder name.
    void UseUserSettings();
    // Those and what a run learns: a token obtained now, unionId, space and folder.
    void UsePrepared();

    DingtalkSession& Session();
    DingtalkPreparation& Preparation();
    DingtalkUploader& Uploader();
    DingtalkRestore& Restore();

    HttpsFakeFixture& Fake() { return *fake_; }
    const DingtalkFake& Ding() const { return *ding_; }
    ServiceSettings& Settings() { return settings_; }

    QString ProgramFolder() const { return dir_.path(); }
    QString RestoreFolder() const { return dir_.path() + QStringLiteral("/restore/"); }
    // Writes the file into the backup folder; returns its path.
    QString BakFile(const QString& name, const QByteArray& bytes) const;
    QString ConfigFileText() const;

    int Count(const QString& route) const;
    void Fail(const QString& route, const QString& kind, QJsonObject params = {}) const;
    QStringList ErrorCodes() const;
    QString ErrorTexts() const;

    QTemporaryDir dir_;
    SetupSettings setup_;
    ServiceSettings settings_;
    QDateTime now_ = QDateTime::currentDateTime();
    qint64 steadyMs_ = 1'000'000;  // the session's steady clock
    std::atomic<bool> stop_{false};
    QList<std::pair<QString, QString>> errors_;
    QStringList writtenKeys_;  // every key written to config.ini, in order
    RecordingDingtalkProgress progress_;
    DingtalkFolderIndex folderIndex_;  // what the store keeps from one run to the next

private:
    std::unique_ptr<HttpsFakeFixture> fake_;
    std::unique_ptr<DingtalkFake> ding_;
    std::unique_ptr<DingtalkSession> session_;
    std::unique_ptr<DingtalkPreparation> preparation_;
    std::unique_ptr<DingtalkUploader> uploader_;
    std::unique_ptr<DingtalkRestore> restore_;
};
