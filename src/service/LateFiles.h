#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The files of a backup row as they stood when its stores began, to tell what the business
// program wrote while they ran: it often writes the thumbnails (l_, s_, m_) a moment after
// the picture, and a list fixed at the pick would record the row done without them.
//
//   a variant that was not there, last written longer ago than the settle time -> added
//   a variant that was not there, written within the settle time               -> changing
//   a file that was sent and has changed since (size or time)                  -> changing
//
// Added files are sent before the row is recorded; a changing file makes the row wait,
// uncounted, and go again whole once its files have settled, as a file that changes during
// its upload does.
class LateFiles {
public:
    LateFiles(QString folder, const QString& fileName, int settleSeconds);

    // The files about to be sent: their stamps as they are now.
    void Note(const QStringList& names);

    struct Look {
        QStringList added;
        bool changing = false;
    };
    Look LookAgain() const;

private:
    struct Stamp {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp StampOf(const QString& name) const;
    bool WrittenRecently(const Stamp& stamp) const;

    QString folder_;
    QStringList variants_;
    qint64 settleMs_;
    QHash<QString, Stamp> noted_;
};
