#pragma once

#include <QHash>
#include <QString>

#include "net/FtpClient.h"
#include "transfer/CopyChecker.h"

// The copies in the FTP store's folder (F_folder under the login folder).
//
//   login (as the store logs in) -> CWD into F_folder level by level (refused: the folder is
//   gone, every copy missing) -> one listing of the folder for the whole run: MLSD with sizes
//   where the server offers MLST, else NLST plus a SIZE per file found -> per row a look-up
//   of the exact name in that listing (as the store finds its files); a name not listed is
//   asked for by SIZE (a server may cut its listing short, and the service may have sent the
//   copy since the listing) -> RETR into an MD5 for a content comparison
class FtpCopyChecker final : public CopyChecker {
public:
    explicit FtpCopyChecker(CheckerContext context);

    void Open() override;
    RemoteFile Find(const VerifyRow& row, const LocalFile& local) override;
    ContentAnswer Compare(const LocalFile& local, const RemoteFile& remote) override;
    bool Keeps(const LocalFile& local) const override;
    bool StopAsked() const override { return context_.stopAsked(); }
    void RequestStop() override { client_.RequestDisconnect(); }
    void Close() override { client_.Disconnect(); }

private:
    void EnterFolder();
    void ReadListing();
    RemoteFile FindListed(const LocalFile& local);
    std::optional<qint64> AskSize(const QString& name);
    void ThrowIfStopped() const;

    CheckerContext context_;
    FtpClient client_;
    bool folderMissing_ = false;
    bool listingHasSizes_ = false;
    QHash<QString, qint64> sizes_;  // listed name -> size (-1 unknown)
};
