#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "transfer/CopyChecker.h"

class DingtalkSession;

// The copies in the DingTalk storage folder (D_folderid in the space D_spaceid).
//
//   a token of the app (asked for anew: the service's stored one may be near its end, and
//   asking again within its life gives the same one) -> the unionId where config.ini has
//   none -> the folder listed once for the run, 50 dentries a page -> per row a look-up by
//   name in that listing (a name it lacks makes it read again when it is over half a minute
//   old: the service may have sent the copy since) -> download information and the signed
//   download into a temporary file, hashed, for a content comparison
//
// The space and the folder must have been learned by a backup; a verification never makes
// them. A folder or space the drive no longer has holds no copies.
class DingtalkCopyChecker final : public CopyChecker {
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 100000;
    static constexpr qint64 kRelistAfterMs = 30000;

    explicit DingtalkCopyChecker(CheckerContext context);
    ~DingtalkCopyChecker() override;

    void Open() override;
    RemoteFile Find(const VerifyRow& row, const LocalFile& local) override;
    ContentAnswer Compare(const LocalFile& local, const RemoteFile& remote) override;
    bool Keeps(const LocalFile& local) const override;
    bool StopAsked() const override { return context_.stopAsked(); }
    void RequestStop() override;

private:
    struct Listed {
        QString id;
        qint64 size = -1;
    };

    void PrepareLogin();
    void ReadListing();
    QString ReadPage(const QByteArray& body);
    QString FetchToFile(const QString& dentryId, const QString& path, ContentAnswer& failure);

    CheckerContext context_;
    std::unique_ptr<DingtalkSession> session_;
    QTemporaryDir downloads_;
    QHash<QString, Listed> listing_;
    QElapsedTimer listedAt_;
};
