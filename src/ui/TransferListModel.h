#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "service/UiSink.h"

// The entries of the transfer list, newest first. Nothing removes an entry.
//   DecorationRole (column 0): the status image; ForegroundRole: red for failures (image 8),
//   blue for reminders (image 0); BackgroundRole: the info-tip colour on every second row
//   from the top (rows 1, 3, ...), so rows alternate.
class TransferListModel : public QAbstractTableModel {
public:
    static constexpr int kImageIndexRole = Qt::UserRole + 1;

    struct Column {
        QString caption;
        int width;
    };
    static const QList<Column>& Columns();

    using QAbstractTableModel::QAbstractTableModel;

    void Insert(const ListEntry& entry);  // at the top
    void Sort(int column, bool descending);
    const QList<ListEntry>& Entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ListEntry> entries_;
};
