#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "net/HttpClient.h"
#include "stores/StoreEntryLoop.h"

struct BaiduPartSet;
struct SetupSettings;

// One download link of a file-metadata answer, with the file name the answer gives it
// (empty when the answer names none).
struct BaiduLink {
    QString fileName;
    QString link;
    qint64 size = -1;  // as the answer gives it; -1 when it gives none
};

// The Baidu Netdisk store: uploads the files of the run's file list from the backup
// folder into the application folder of the netdisk, or fetches them back into the
// restore folder; in verification mode it sends (and in restore mode fetches back) a
// generated test file.
//
// A run (the shared entry loop): token check (code -> token, renewal after 30 calendar
// days) -> for each entry an upload or a download. One upload:
//
//   cut 4 MiB parts, hashing them and the whole file in the same pass
//     -> precreate (uploadid) -> [stop check, superfile2 part i -> md5]* -> create (fs_id)
//
// A stop reaches the run through the progress callbacks of both clients (the run's stop
// query) or through RequestDisconnect, which aborts the running request; the run then
// reports "序号n：终止传输！".
class BaiduStore final : public StoreEntryLoop {
public:
    explicit BaiduStore(const SetupSettings& setup);
    ~BaiduStore() override;

    void RequestDisconnect() override;  // any thread

    void RunBaiduStore(StoreRun& run) { Run(run); }

    // Authorization (BaiduAuth.cpp).
    QString BaiduAuthorizeUrl() const;
    QString BaiduHttpGet(const QString& url);
    QString BaiduGetToken(int kind);  // 0 by authorization code, 1 by refresh token
    QString BaiduCheckToken();

    // Upload (BaiduUpload.cpp): the current local path to the remote path.
    EntryResult BaiduUploadFile();
    void BaiduShowProgress(qint64 contentLength, qint64 count);

    // Download (BaiduDownload.cpp).
    void BaiduGetDownloadLinks();
    // listedSize: the file's size from its metadata (-1 unknown); no more is taken.
    EntryResult BaiduDownloadFile(const QString& link, qint64 listedSize = -1);
    const QList<BaiduLink>& DownloadLinks() const { return links_; }

    HttpClient& ApiClient() { return *apiClient_; }            // NHP_BaiduNetdisk_T
    HttpClient& TransferClient() { return *transferClient_; }  // NHP_BaiduNetdisk

private:
    // The protocol the shared loop drives.
    void BeginRun() override;
    EntryResult Authorize() override;
    QString WriteTestFile() override;
    void BeforeRestore() override { BaiduGetDownloadLinks(); }
    void BeginEntry() override;
    EntryResult Upload(const StoreEntry& entry) override;
    EntryResult Download(const StoreEntry& entry) override;
    [[noreturn]] void RaiseStop() override;
    QString RunFailureText(const std::exception& e) override;

    EntryResult DownloadEntry(int index, const QString& entry);

    QString Precreate(const BaiduPartSet& parts, QString& rapidFsId);
    QString UploadParts(const BaiduPartSet& parts, QStringList& serverMd5s);
    QString UploadPart(const BaiduPartSet& parts, int index, QStringList& serverMd5s);
    QString Create(const BaiduPartSet& parts, const QStringList& serverMd5s, QString& fsId);
    void AppendFsId(const QString& fsId);
    QString PartFolder() const;

    QString DownloadUrl(const QString& link);
    EntryResult FinishDownload(const HttpResponse& response, const QString& tempPath);

    QString Api(const QString& method, const QString& path) const;
    QString TokenQuery() const;
    bool OnProgress(bool sending, qint64 contentLength, qint64 count);
    // An answer that refuses the access token (xpan errno -6 or 111, PCS error_code 110 or
    // 111) before its thirty days are over: the entry is tried once more with a renewed one.
    void NoteTokenRefusal(const QJsonObject& answer);
    template <typename Attempt>
    EntryResult WithTokenRenewal(Attempt attempt);
    const ServiceSettings& Settings() const { return CurrentRun().settings; }

    const SetupSettings& setup_;
    std::unique_ptr<HttpClient> apiClient_;
    std::unique_ptr<HttpClient> transferClient_;

    QString localPath_;   // the current local path
    QString remotePath_;  // the remote path
    QString uploadId_;
    QList<BaiduLink> links_;
    qint64 fileSize_ = 0;
    qint64 downloadSize_ = 0;
    qint64 listedSize_ = -1;
    bool uploading_ = false;  // the file goes up (else comes down): the direction the panel follows
    bool tokenRefused_ = false;   // the last attempt met a refused token
    bool tokenRenewed_ = false;   // this run renewed it already (the refresh token is single-use)
};

// The parts of "Baidu" that need no store: texts and encodings.
namespace BaiduTexts {
// "/apps/澄枫映册助手/" + folder + "/" (when the folder is not empty).
QString RemoteFolder(const QString& folder);
// Percent-encoded UTF-8 for the path of an address: "/" stays, every other byte but the
// unreserved letters, digits and "-._~" becomes %XX, so "&", "#", "+" and "=" in a name
// cannot change the query it is put into.
QString UrlPathEncode(const QString& text);
// A query value: like UrlPathEncode, "/" included.
QString QueryValue(const QString& text);
}  // namespace BaiduTexts

// The date text of a token in one of the forms of the service (kind 0, 2, 3: "yyyy-mm-dd";
// other kinds "yyyy-mm-dd hh:mm:ss"); an unreadable text gives today's date for kind 2
// and an empty text otherwise.
QString NormalizeDateText(int kind, const QString& text);
