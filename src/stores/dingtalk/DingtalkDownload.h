#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// Fetches files of the storage folder back, for a restore:
//
//   list the folder once (pages of 50, FILE entries in NORMAL state, until every wanted
//   name is seen or the last page) -> per entry: the listed file of that exact name?
//     -> download information (signed URL and headers) -> GET into "<target>.download"
//     -> complete and of the listed size? -> renamed to the target
//
// The target is replaced only by a complete download; an entry the folder does not hold is
// NotOnStore. A failed listing fails every entry with its message.
class DingtalkRestore {
public:
    static constexpr int kPageSize = 50;
    // A listing that goes on past this many pages, or that answers the same page again,
    // is given up: the service would never say "last page".
    static constexpr int kMaxPages = 2000;

    explicit DingtalkRestore(DingtalkSession& session);

    DingtalkOutcome ListFolder(const QStringList& wantedNames);
    // Done, NotOnStore, Stopped, or a failure of its kind with the message after "序号n".
    DingtalkOutcome DownloadEntry(const QString& name, const QString& targetPath);

private:
    struct Listed {
        QString id;
        qint64 size = -1;
    };
    DingtalkOutcome List(const QSet<QString>& wanted);
    // Reads one page into the entries; the next page's token (empty: last page). The ids
    // of the page are left in pageIds.
    QString ReadPage(const QByteArray& body, QStringList& pageIds);
    DingtalkOutcome Download(const Listed& entry, const QString& targetPath);
    DingtalkOutcome Finish(const QString& tempPath, const QString& targetPath, qint64 size);
    DingtalkOutcome Failed(OutcomeKind kind, const QString& reason) const;

    DingtalkSession& session_;
    QHash<QString, Listed> entries_;
    DingtalkOutcome listing_ = DingtalkOutcome::Refused(QStringLiteral("：下载失败！详细信息：钉盘目录未读取！"));
};
