#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/AppError.h"
#include "net/FtpCurlSession.h"
#include "net/FtpNames.h"
#include "net/FtpReply.h"
#include "net/FtpSocketError.h"
#include "net/FtpWorkEvent.h"

// A downloaded file whose size differs from the size the caller expected; the file under
// the final name is left as it was.
class FtpIncompleteDownload : public AppError {
public:
    FtpIncompleteDownload(qint64 received, qint64 expected);
};

// FTP client for one store run: one login, one control connection reused by every
// command and transfer, passive binary transfers. Used by one thread at a time; only
// RequestDisconnect() may be called from another thread.
//
// Failures throw:
//  - FtpSocketError ("Socket Error # n\r\ndescription") when the connection fails, times
//    out, or a transfer is aborted; the client is then disconnected;
//  - FtpReplyError when the server refuses; its message is the reply text without the
//    code, each line ended by CR LF ("Permission denied.\r\n"); the connection stays;
//  - AppError for names that may not be sent, local file errors and "Not connected.".
class FtpClient {
public:
    FtpClient() = default;

    void SetTimeouts(FtpTimeouts timeouts) { timeouts_ = timeouts; }
    // Called on the transferring thread for every data transfer.
    void SetWorkCallback(FtpWorkCallback callback) { session_.SetWorkCallback(std::move(callback)); }

    // Logs in and asks for the server's features (FEAT). Disconnects first when connected.
    void Connect(const QString& host, int port, const QString& user, const QString& password);
    // Ends the session (QUIT when the connection is alive); never throws.
    void Disconnect();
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
    QStringList List();
    // SIZE of a file in the current folder; nullopt when the server gives no size (no such
    // file, or SIZE refused: LastReply() tells which).
    std::optional<qint64> Size(const QString& name);

    // STOR / APPE from a device (from its position to its end) or a local file.
    void Store(const QString& name, QIODevice& source);
    void Store(const QString& name, const QString& localPath);
    void Append(const QString& name, QIODevice& source);
    void Append(const QString& name, const QString& localPath);
    // RETR into a device.
    qint64 Retrieve(const QString& name, QIODevice& sink);
    // RETR into a temporary file beside localPath that replaces localPath only when the
    // transfer completed and, if expectedSize is given, has that size.
    qint64 Retrieve(const QString& name, const QString& localPath, std::optional<qint64> expectedSize = {});

    // The last complete reply of the last operation ("226 Output truncated to ..." after a listing).
    const FtpReply& LastReply() const { return lastReply_; }

private:
    void RequireConnected();
    void Run(const FtpRequest& request, bool fileMissingIsOk = false);
    [[noreturn]] void ThrowFailure(CURLcode code);
    void DropConnection();
    FtpReply Decode(const FtpReplyLog::Entry& entry) const;
    QByteArray FolderPath() const;
    QByteArray FilePath(const QString& name) const;
    void Upload(const QString& name, QIODevice& source, bool append);
    void UploadFile(const QString& name, const QString& localPath, bool append);
    void ReadFeatures();

    FtpCurlSession session_;
    FtpTimeouts timeouts_;
    FtpNameCodec codec_;
    QString folder_;
    QStringList features_;
    FtpReply lastReply_;
    bool connected_ = false;
};
