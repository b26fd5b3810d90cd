#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/AppError.h"
#include "net/FtpCurlSession.h"
#include "net/FtpListingCache.h"
#include "net/FtpMachineListing.h"
#include "net/FtpNames.h"
#include "net/FtpReply.h"
#include "net/FtpSocketError.h"
#include "net/FtpWorkEvent.h"

// A downloaded file whose size differs from the size the caller expected; the file under
// the final name is left as it was.
class FtpIncompleteDownload : public AppError {
public:
    FtpIncompleteDownload(qint64 received, qint64 expected);
    // An empty file from a server that gave no size: nothing confirms it is complete.
    FtpIncompleteDownload();
};

// The server refused the APPE command itself (4xx or 5xx before any data moved).
class FtpAppendRefused : public FtpReplyError {
public:
    using FtpReplyError::FtpReplyError;
};

// RNFR was accepted, RNTO refused: many servers will not rename onto an existing name.
class FtpRenameTargetRefused : public FtpReplyError {
public:
    using FtpReplyError::FtpReplyError;
};

// Largest listing List() reads into memory by default; past it List() throws.
inline constexpr qint64 kFtpMaxListingBytes = 16 * 1024 * 1024;

// What a server's SIZE says of a name.
struct FtpSizeAnswer {
    enum class Kind {
        Size,      // 213: the file is there, of that size
        NotThere,  // a lasting refusal for this name (550 "No such file"): no such file
        NoAnswer,  // SIZE unknown or not for this (500, 501, 502, 504) or a passing refusal
                   // (4xx, "file busy"): only a listing can tell
    };
    Kind kind = Kind::NoAnswer;
    qint64 size = -1;
};

// FTP client for one store run: one login, one control connection reused by every
// command and transfer, passive binary transfers. Used by one thread at a time; only
// RequestDisconnect() may be called from another thread.
//
// Failures throw:
//  - FtpSocketError ("Socket Error # n\r\ndescription") when the connection fails, times
//    out, is reset in the middle of a TLS handshake, or a transfer is aborted; the client is
//    then disconnected;
//  - FtpReplyError when the server refuses, also when it refuses an upload once its data
//    went through ("550 Virus found."); its message is the reply text without the code,
//    each line ended by CR LF ("Permission denied.\r\n"); the connection stays;
//  - AppError for names that may not be sent, local file errors and "Not connected.".
// Once a socket error has dropped the connection, every later command throws that same
// socket error until Connect() or Reconnect(): a lost line stays a lost line for the
// caller, never a "Not connected." that reads like a refusal.
class FtpClient {
public:
    FtpClient() = default;

    void SetTimeouts(FtpTimeouts timeouts) { timeouts_ = timeouts; }
    // For the logins to come. With TLS on, a server that refuses it or whose certificate
    // cannot be verified fails Connect() with AppError (not a socket error: the line is fine).
    void SetSecurity(FtpSecurity security) { security_ = std::move(security); }
    // Called on the transferring thread for every data transfer.
    void SetWorkCallback(FtpWorkCallback callback) { session_.SetWorkCallback(std::move(callback)); }
    // The process's bandwidth budget for the transfers to come (null: none).
    void SetBudget(BandwidthBudget* budget) { session_.SetBudget(budget); }

    // Logs in and asks for the server's features (FEAT). Disconnects first when connected.
    void Connect(const QString& host, int port, const QString& user, const QString& password);
    // After a lost connection: logs in again as the last Connect() did, into the same folder
    // with the same encoding (OPTS UTF8 ON again when names travel in UTF-8), keeping what
    // this login learned of the server. Throws as Connect() does.
    void Reconnect();
    // Ends the session (QUIT when the connection is alive) and forgets the login and what
    // it learned; never throws.
    void Disconnect();
    // Closes the connection of a Reconnect() made only to tidy up after a lost connection,
    // keeping the login: later commands fail again with the socket error that lost it.
    void HangUp();
    bool IsConnected() const { return connected_; }
    // Any thread: the running transfer stops at curl's next progress call and the client
    // disconnects on its own thread; the next operation fails the same way. Cleared by
    // Connect() and Disconnect().
    void RequestDisconnect() { session_.RequestDisconnect(); }

    // The feature lines of the FEAT reply ("UTF8", "SIZE", "REST STREAM", ...).
    const QStringList& Features() const { return features_; }
    bool HasFeature(const QString& name) const;

    // Encoding of names, commands, replies and listings: UTF-8, else code page 936.
    void SetEncodingUtf8(bool utf8) { codec_ = FtpNameCodec(utf8); }
    bool EncodingUtf8() const { return codec_.IsUtf8(); }

    // Sends one raw command in the current folder and returns its reply, refusals included.
    FtpReply SendCommand(const QString& command);
    // CWD, relative to the current folder; the folder is part of every later address.
    void ChangeDir(const QString& folder);
    const QString& CurrentDir() const { return folder_; }
    // MKD in the current folder.
    void MakeDir(const QString& name);
    // NLST of the current folder. A refusal (some servers answer an empty folder with
    // "550 Directory not found.") throws FtpReplyError; the caller decides what it means.
    // A listing longer than maxBytes throws AppError.
    QStringList List(qint64 maxBytes = kFtpMaxListingBytes);
    // The files of the current folder read up to maxBytes only: those before the cap (*cut
    // says whether it was reached); throws as List() does otherwise. Where the server offers
    // MLST, by MLSD: plain files only, with their sizes and times where it gives them; else by
    // NLST: every name, with neither.
    QList<FtpListedFile> ListUpTo(qint64 maxBytes, bool* cut);
    // MLSD of the current folder: its plain files with their sizes, in one listing. Only for
    // servers that offer MLST in their features. A listing longer than maxBytes is read up to
    // it only (*cut then says so); otherwise it throws as List() does.
    QList<FtpListedFile> ListFiles(qint64 maxBytes = kFtpMaxListingBytes, bool* cut = nullptr);
    // Whether the current folder's listing holds exactly this name. The folder is listed
    // once per login; a refused listing is kept and thrown again. A listing longer than the
    // listing cap is read up to the cap only (ListingCut() then tells): the names beyond it
    // count as not listed, and memory stays bounded however big the folder.
    bool IsListed(const QString& name);
    bool ListingCut() const { return listings_.Cut(); }
    // The listings IsListed() keeps are read again at their next use (the folder changed).
    void ForgetListings() { listings_.Clear(); }
    void SetListingCap(qint64 maxBytes) { listingCap_ = maxBytes; }
    qint64 ListingCap() const { return listingCap_; }
    // SIZE of a file in the current folder; nullopt when the server gives no size (no such
    // file, or SIZE refused: LastReply() tells which).
    std::optional<qint64> Size(const QString& name);
    // The same question, with what the server's answer means for the name: one command once
    // the connection is in binary type, else curl's own request, which sets the type first.
    FtpSizeAnswer AskSize(const QString& name);

    // STOR / APPE from a device (from its position to its end) or a local file; a STOR
    // from a file may be held to maxBytesPerSecond (0: no limit). An APPE the server
    // refuses throws FtpAppendRefused, and AppendRefused() stays true for this login.
    void Store(const QString& name, QIODevice& source);
    void Store(const QString& name, const QString& localPath, qint64 maxBytesPerSecond = 0);
    void Append(const QString& name, QIODevice& source);
    void Append(const QString& name, const QString& localPath);
    bool AppendRefused() const { return appendRefused_; }
    // RNFR / RNTO in the current folder. A refused RNTO throws FtpRenameTargetRefused.
    void Rename(const QString& from, const QString& to);
    // DELE in the current folder.
    void Delete(const QString& name);
    // RETR into a device.
    qint64 Retrieve(const QString& name, QIODevice& sink);
    // RETR into a temporary file beside localPath that replaces localPath only when the
    // transfer completed and, if expectedSize is given, has that size; a transfer going past
    // it is stopped there. Without one, an empty transfer throws FtpIncompleteDownload rather
    // than replace a file with nothing.
    qint64 Retrieve(const QString& name, const QString& localPath, std::optional<qint64> expectedSize = {});

    // The last complete reply of the last operation ("226 Output truncated to ..." after a listing).
    const FtpReply& LastReply() const { return lastReply_; }

private:
    void RequireConnected();
    void Run(const FtpRequest& request, bool fileMissingIsOk = false);
    [[noreturn]] void ThrowFailure(CURLcode code, const FtpRequest& request);
    std::optional<FtpReply> RefusalAfterData(CURLcode code, const FtpRequest& request) const;
    bool HandshakeLostLine(CURLcode code) const;
    static bool IsCurlTlsFailure(CURLcode code);
    AppError TlsFailure(CURLcode code) const;
    void DropConnection();
    [[noreturn]] void LoseConnection(const FtpSocketError& cause);
    FtpReply Decode(const FtpReplyLog::Entry& entry) const;
    QByteArray FolderPath() const;
    QByteArray FilePath(const QString& name) const;
    void Upload(const QString& name, QIODevice& source, bool append, qint64 maxBytesPerSecond = 0);
    void UploadFile(const QString& name, const QString& localPath, bool append, qint64 maxBytesPerSecond = 0);
    void LogIn();
    void ReadFeatures();
    // Raw commands in the current folder; their refusals are only recorded.
    void RunCommands(const QList<QByteArray>& commands);
    FtpReply ReplyTo(const QByteArray& verb) const;
    struct Listing {
        QStringList names;
        bool cut = false;
    };
    Listing ReadListing(qint64 maxBytes);

    FtpCurlSession session_;
    FtpTimeouts timeouts_;
    FtpSecurity security_;
    FtpNameCodec codec_;
    QString folder_;
    QStringList features_;
    FtpReply lastReply_;
    bool connected_ = false;
    std::optional<FtpLogin> login_;  // kept for Reconnect() until Disconnect()
    // What dropped the connection; kept through a tidying Reconnect() for HangUp(), cleared by
    // Connect() and Disconnect().
    std::optional<FtpSocketError> lostBy_;
    FtpListingCache listings_;
    qint64 listingCap_ = kFtpMaxListingBytes;
    bool appendRefused_ = false;
    // The connection is in binary type: a request of a file went through since the last
    // login, listing or failure.
    bool binaryType_ = false;
};
