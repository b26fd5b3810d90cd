/*
 * Builds the world a verification run checks: local pictures, copies of them in the enabled
 * stores, and account-set databases whose rows record them as backed up. Stores are enabled first,
 * because AddAccountSet places copies only in those enabled by then. A test may then damage single
 * copies or local files before Verify runs over all the sets added. The peers start on first use,
 * so a test pays only for the stores it touches.
 */
#include "support/VerifyFixture.h"

#include <QDir>
#include <QFile>

#include "app/StoreTable.h"
#include "support/ByteFiles.h"
#include "support/StoreLogins.h"

void VerifyTest::SetUp() {
    PgTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(program_.isValid());
    ASSERT_TRUE(QDir().mkpath(BakFolder()));
    setup_ = OdbcSetup();
    settings_.Bak_path = BakFolder();
    log_ = std::make_unique<LogWriter>(program_.path());
    pool_ = std::make_unique<ConnectionManager>(setup_);
}

void VerifyTest::TearDown() {
    pool_.reset();  // its connections go before the databases are dropped
    PgTest::TearDown();
}

FtpServerFixture& VerifyTest::Ftp() {
    if (!ftp_) ftp_ = std::make_unique<FtpServerFixture>();
    return *ftp_;
}

// Both fakes are made together, since the DingTalk one works through the HTTPS one; each writes
// its addresses into setup_ at that moment.
HttpsFakeFixture& VerifyTest::Https() {
    if (!https_) {
        https_ = std::make_unique<HttpsFakeFixture>();
        https_->ApplyTo(setup_);
        ding_ = std::make_unique<DingtalkFake>(*https_);
        ding_->ApplyTo(setup_);
    }
    return *https_;
}

DingtalkFake& VerifyTest::Ding() {
    // Called for its side effect: it creates ding_ if no store has needed it yet.
    Https();
    return *ding_;
}

QString VerifyTest::StoreName(StoreKind kind) {
    switch (kind) {
        case StoreKind::Baidu:
            return QStringLiteral("百度网盘");
        case StoreKind::Ftp:
            return QStringLiteral("ftp服务器");
        case StoreKind::Dingtalk:
            return QStringLiteral("钉盘");
    }
    return {};
}

// Call once per store and before AddAccountSet. A repeat would list the store twice, and
// PlaceCopies would then place every file twice in it.
void VerifyTest::EnableStore(StoreKind kind) {
    enabled_.append(kind);
    switch (kind) {
        case StoreKind::Ftp:
            ApplyFtpLogin(settings_, Ftp(), FtpFolder());
            // PlaceCopies writes the FTP copies straight to disk under this folder, not through
            // the protocol.
            ASSERT_TRUE(QDir().mkpath(Ftp().PathOf(FtpFolder())));
            return;
        case StoreKind::Baidu:
            ApplyBaiduLogin(settings_, Https(), QStringLiteral("verify-code"));
            settings_.baidu.B_N_folder = QStringLiteral("图文备份");
            return;
        case StoreKind::Dingtalk: {
            settings_.dingtalk.D_flag = 1;
            settings_.dingtalk.D_clientid = DingtalkFake::AppKey();
            settings_.dingtalk.D_clientsecret = DingtalkFake::AppSecret();
            settings_.dingtalk.D_userid = DingtalkFake::UserId();
            settings_.dingtalk.D_useruid = DingtalkFake::UnionId();
            settings_.dingtalk.D_spacename = QStringLiteral("图文空间");
            settings_.dingtalk.D_spaceid = Ding().AddSpace(settings_.dingtalk.D_spacename);
            settings_.dingtalk.D_folder = QStringLiteral("图文备份");
            std::tie(settings_.dingtalk.D_folderid, settings_.dingtalk.D_folderuid) =
                Ding().AddFolder(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folder);
            return;
        }
    }
}

QString VerifyTest::FtpPath(const QString& name) const { return ftp_->PathOf(FtpFolder() + QLatin1Char('/') + name); }

// Baidu ids go back to the caller, who stores them in the rows. DingTalk ids stay in dentryIds_
// for later deletes and alterations; they are keyed by file name alone, so a name used again in a
// second account set replaces the first id.
void VerifyTest::PlaceCopies(const QList<std::pair<QString, QByteArray>>& files, QHash<QString, qint64>& fsIds) {
    for (StoreKind kind : enabled_) {
        if (kind == StoreKind::Ftp) {
            for (const auto& [name, bytes] : files) ASSERT_TRUE(WriteFileBytes(FtpPath(name), bytes));
        } else if (kind == StoreKind::Baidu) {
            QList<std::pair<QString, QByteArray>> paths;
            for (const auto& [name, bytes] : files)
                paths.append({QStringLiteral("/apps/澄枫映册助手/图文备份/") + name, bytes});
            const QList<qint64> ids = Https().SeedBaiduFiles(paths);
            // The ids are matched to the files by position, so the counts must agree before the
            // loop.
            ASSERT_EQ(ids.size(), files.size());
            for (qsizetype i = 0; i < files.size(); ++i) fsIds.insert(files[i].first, ids[i]);
        } else {
            const QStringList ids =
                Ding().SeedFiles(settings_.dingtalk.D_spaceid, settings_.dingtalk.D_folderid, files);
            ASSERT_EQ(ids.size(), files.size());
            for (qsizetype i = 0; i < files.size(); ++i) dentryIds_.insert(files[i].first, ids[i]);
        }
    }
}

VerifyAccountSet VerifyTest::AddAccountSet(const QList<BackedUpPicture>& pictures, const QString& name) {
    QList<std::pair<QString, QByteArray>> files;
    for (const BackedUpPicture& picture : pictures) {
        // The empty prefix stands for the picture itself and comes first, so a picture "a.jpg"
        // with the prefix "s_" yields "a.jpg" and "s_a.jpg".
        for (const QString& prefix : QStringList{QString()} + picture.variantPrefixes) {
            files.append({prefix + picture.name, picture.bytes});
            // EXPECT, because the ASSERT macros can only be used in functions returning void.
            EXPECT_TRUE(WriteFileBytes(BakFolder() + prefix + picture.name, picture.bytes));
        }
    }
    QHash<QString, qint64> fsIds;
    PlaceCopies(files, fsIds);
    QList<PicRow> rows;
    for (const BackedUpPicture& picture : pictures) {
        QStringList ids;
        // Ids are joined in the same order, picture first and then variants, such as "11,12".
        // Without Baidu enabled the map is empty and so is the column.
        for (const QString& prefix : QStringList{QString()} + picture.variantPrefixes)
            if (fsIds.contains(prefix + picture.name)) ids.append(QString::number(fsIds.value(prefix + picture.name)));
        rows.append({.picfileid = picture.id,
                     .filename = picture.name,
                     .username = QStringLiteral("自定义") + picture.name,
                     .snd_state = picture.sndState,
                     .snd_times = 1,
                     .snd_date = picture.sndDate,
                     .snd_b_n_fs_id = ids.join(QLatin1Char(','))});
    }
    const QString database = CreateAccountSetDb(rows);
    // Ids run from 1 in the order of the calls, which also keeps the definition names distinct:
    // the second set is 2, "verify_acct_2".
    const qint32 id = qint32(accountSets_.size() + 1);
    const VerifyAccountSet set{id, name, QStringLiteral("verify_acct_%1").arg(id)};
    pool_->AddDefinition(set.definitionName, AccountSetDefinition(database));
    accountSets_.append(set);
    accountSetDatabases_.insert(set.definitionName, database);
    return set;
}

// The name is the full file name, including a variant's prefix. The store must have been enabled,
// as FtpPath uses the server without creating it.
void VerifyTest::DeleteCopy(StoreKind kind, const QString& name) {
    if (kind == StoreKind::Ftp) {
        ASSERT_TRUE(QFile::remove(FtpPath(name)));
    }
    if (kind == StoreKind::Baidu) Https().DeleteBaiduFile(QStringLiteral("/apps/澄枫映册助手/图文备份/") + name);
    if (kind == StoreKind::Dingtalk) Ding().Delete(dentryIds_.value(name));
}

// Cuts from the local file's content, so the local file must still be there and hold the original
// bytes. A size at or above its length leaves the copy whole.
void VerifyTest::CutCopy(StoreKind kind, const QString& name, qint64 size) {
    const QByteArray bytes = ReadFileBytes(BakFolder() + name).left(size);
    AlterCopy(kind, name, bytes);
}

void VerifyTest::AlterCopy(StoreKind kind, const QString& name, const QByteArray& bytes) {
    if (kind == StoreKind::Ftp) {
        ASSERT_TRUE(WriteFileBytes(FtpPath(name), bytes));
    }
    if (kind == StoreKind::Baidu) Https().AlterBaiduFile(QStringLiteral("/apps/澄枫映册助手/图文备份/") + name, bytes);
    if (kind == StoreKind::Dingtalk) Ding().Alter(dentryIds_.value(name), bytes);
}

void VerifyTest::DeleteLocal(const QString& name) const { ASSERT_TRUE(QFile::remove(BakFolder() + name)); }

VerifyRequest VerifyTest::Request(int contentPercent) const {
    VerifyRequest request;
    request.accountSets = accountSets_;
    // The stores are listed in this fixed order, whatever the order in which they were enabled.
    for (StoreKind kind : {StoreKind::Baidu, StoreKind::Ftp, StoreKind::Dingtalk})
        if (enabled_.contains(kind)) request.stores.append({kind, StoreName(kind)});
    request.contentPercent = contentPercent;
    return request;
}

VerifyWorld VerifyTest::World() { return {*pool_, settings_, setup_, program_.path(), *log_, TableStoreMakers()}; }

VerifyOutcome VerifyTest::Verify(int contentPercent) {
    VerifyRun run(World(), Request(contentPercent));
    return run.Run();
}

QStringList VerifyTest::ReportLines(const QString& path) {
    QByteArray bytes = ReadFileBytes(path);
    // The UTF-8 byte order mark is three bytes and would otherwise stick to the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Drops the first non-empty line, the heading; an empty report gives an empty list.
    if (!lines.isEmpty()) lines.removeFirst();
    return lines;
}
