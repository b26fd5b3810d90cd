#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "net/HttpClient.h"
#include "transfer/CopyChecker.h"

// The copies on Baidu Netdisk, found by the file ids the backup recorded in snd_b_n_fs_id.
//
//   token of config.ini (never renewed here: the refresh token works once, and the running
//   service keeps the one it has) -> per batch of rows: the metadata of their ids, 100 ids a
//   call (with download links when the batch compares content) -> a row's files paired with
//   the answered files by name -> the link fetched into a temporary file and hashed for a
//   content comparison
//
// A row with no recorded ids has no copy the netdisk can be asked about: its files count
// as missing there. A recorded id the netdisk no longer knows is a missing copy too.
class BaiduCopyChecker final : public CopyChecker {
public:
    static constexpr int kIdsPerCall = 100;

    explicit BaiduCopyChecker(CheckerContext context);
    ~BaiduCopyChecker() override;

    void Open() override;
    void Prepare(const QList<VerifyRow>& rows) override;
    RemoteFile Find(const VerifyRow& row, const LocalFile& local) override;
    ContentAnswer Compare(const LocalFile& local, const RemoteFile& remote) override;
    bool Keeps(const LocalFile& local) const override;
    void Complete(const VerifyRow& row, RowFinding& finding) override;
    bool StopAsked() const override { return context_.stopAsked(); }
    void RequestStop() override;

private:
    struct Meta {
        QString name;
        qint64 size = -1;
        QString link;
    };

    void ReadMetas(const QList<qint64>& ids, bool withLinks);
    void ReadMetaAnswer(const QByteArray& body);
    QString TokenQuery() const;

    CheckerContext context_;
    std::unique_ptr<HttpClient> api_;       // NHP_BaiduNetdisk_T
    std::unique_ptr<HttpClient> transfer_;  // NHP_BaiduNetdisk
    QTemporaryDir downloads_;
    QHash<qint64, Meta> metas_;  // of the batch being checked
};

// The file ids of a snd_b_n_fs_id text ("123,456"), in order; what is not a number is skipped.
QList<qint64> ParseFsIds(const QString& text);
