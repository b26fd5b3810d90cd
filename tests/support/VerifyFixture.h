#pragma once

// Backed-up rows and their copies for verification tests and the benchmark: an account set
// in PostgreSQL, a backup folder with the rows' files, and the copies on the real peers of
// the stores a test enables (the FTP server's folder on disk, the netdisk fake with the file
// ids recorded in the rows, the drive fake's folder). Damage is done on the peers: a copy
// deleted, cut short, given other bytes of the same size; a local file removed.
//
//   EnableStore(StoreKind::Ftp);
//   AddAccountSet({{1, "a.jpg", PatternBytes(100)}, {2, "b.jpg", PatternBytes(50), {"l_"}}});
//   DeleteCopy(StoreKind::Ftp, "a.jpg");
//   const VerifyOutcome outcome = Verify();

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "config/ServiceSettings.h"
#include "config/SetupSettings.h"
#include "db/ConnectionManager.h"
#include "logs/LogWriter.h"
#include "support/DingtalkFake.h"
#include "support/FtpServerFixture.h"
#include "support/HttpsFakeFixture.h"
#include "support/PgFixture.h"
#include "verify/VerifyRun.h"

// A backed-up row and its files: the picture and the variants named by their prefixes, all
// with the same bytes.
struct BackedUpPicture {
    int id = 0;
    QString name;
    QByteArray bytes;
    QStringList variantPrefixes{};
    int sndState = 1;
    QString sndDate{};  // when it was backed up, "yyyy-MM-dd HH:mm:ss"; empty: NULL
};

class VerifyTest : public PgTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The store's login in the settings, pointed at its peer (started on first use), with its
    // folder there ready.
    void EnableStore(StoreKind kind);
    // Writes the pictures' files into the backup folder, puts copies on every enabled store
    // and adds an account set whose aa_picfile holds the rows. Returns the account set.
    VerifyAccountSet AddAccountSet(const QList<BackedUpPicture>& pictures,
                                   const QString& name = QStringLiteral("账套"));

    void DeleteCopy(StoreKind kind, const QString& name);
    void CutCopy(StoreKind kind, const QString& name, qint64 size);
    void AlterCopy(StoreKind kind, const QString& name, const QByteArray& bytes);
    void DeleteLocal(const QString& name) const;

    // Every added account set and enabled store, with the options given.
    VerifyRequest Request(int contentPercent = 0) const;
    VerifyWorld World();
    VerifyOutcome Verify(int contentPercent = 0);

    QString ProgramFolder() const { return program_.path(); }
    QString BakFolder() const { return program_.path() + QStringLiteral("/bak/"); }
    // The report's lines after the header, without the byte-order mark.
    static QStringList ReportLines(const QString& path);
    // Stores in the order the row dispatcher calls them, among the enabled.
    QList<StoreKind> Enabled() const { return enabled_; }
    static QString StoreName(StoreKind kind);

    FtpServerFixture& Ftp();
    HttpsFakeFixture& Https();
    DingtalkFake& Ding();
    QString FtpFolder() const { return QStringLiteral("图文备份"); }

    QTemporaryDir program_;
    ServiceSettings settings_;
    SetupSettings setup_;
    std::unique_ptr<LogWriter> log_;
    std::unique_ptr<ConnectionManager> pool_;
    QList<VerifyAccountSet> accountSets_;
    QHash<QString, QString> accountSetDatabases_;  // definition name -> database

private:
    void PlaceCopies(const QList<std::pair<QString, QByteArray>>& files, QHash<QString, qint64>& fsIds);
    QString FtpPath(const QString& name) const;

    QList<StoreKind> enabled_;
    std::unique_ptr<FtpServerFixture> ftp_;
    std::unique_ptr<HttpsFakeFixture> https_;
    std::unique_ptr<DingtalkFake> ding_;
    QHash<QString, QString> dentryIds_;  // drive: name -> dentry id
};
