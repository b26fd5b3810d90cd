#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "transfer/UiSink.h"

// The entries of the transfer list, newest first, at most MaxEntries() of them: when a new
// entry makes the list longer, the entry that came first of those left goes, wherever a sort
// has put it. The list is a window on the day's log, which keeps every entry.
//   DecorationRole (column 0): the status image; ForegroundRole: red for failures (image 8),
//   blue for reminders (image 0); BackgroundRole: the info-tip colour on every second row
//   from the top (rows 1, 3, ...), so rows alternate.
class TransferListModel : public QAbstractTableModel {
public:
    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    static constexpr int kDefaultMaxEntries = 5000;

    struct Column {
        QString caption;
        int width;
    };
    static const QList<Column>& Columns();

    using QAbstractTableModel::QAbstractTableModel;

    // At least 1; entries beyond a smaller limit go at once, oldest first.
    void SetMaxEntries(int maxEntries);
    int MaxEntries() const { return maxEntries_; }

    void Insert(const ListEntry& entry);  // at the top
    // Selections and other persistent indexes follow their entries to their new rows.
    void Sort(int column, bool descending);
    const QList<ListEntry>& Entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void DropOldestBeyondLimit();
    int OldestRow() const;
    void BackgroundsChangedFrom(int row);

    QList<ListEntry> entries_;
    QList<quint64> arrivals_;  // beside entries_: the order in which the entries came
    quint64 nextArrival_ = 0;
    int maxEntries_ = kDefaultMaxEntries;
    bool newestFirst_ = true;  // rows in the order the entries came: the oldest is the last row
};
