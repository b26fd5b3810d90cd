/*
 * Serves the transfer list to a Qt view from one list of entries, where an entry's position is its
 * row. Insert and Sort change that list and announce the change to the view, which then fetches
 * text, image and colours through data. Cell text comes from SortCell, so what is shown is also
 * what sorting compares.
 */
#include "ui/TransferListModel.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include "ui/Appearance.h"
#include "ui/TransferListSort.h"

namespace {
constexpr int kFailureImage = 8;
constexpr int kReminderImage = 0;
}  // namespace

// Built once at the first call, so the returned reference stays valid. A column's position here is
// also the cell number passed to SortCell, so the order must match ListEntry::Cells.
const QList<TransferListModel::Column>& TransferListModel::Columns() {
    static const QList<Column> columns{{QStringLiteral("状态"), 118},
                                       {QStringLiteral("类别"), 60},
                                       {QStringLiteral("时间"), 145},
                                       {QStringLiteral("账套"), 109},
                                       {QStringLiteral("自定义图文名称"), 200},
                                       {QStringLiteral("系统图文名称"), 320},
                                       {QStringLiteral("说明"), 500}};
    return columns;
}

// The new entry goes to row 0 even after a Sort, so a sorted order is not kept. The list may
// change only between the begin and end calls, or the view's row count goes wrong.
void TransferListModel::Insert(const ListEntry& entry) {
    beginInsertRows({}, 0, 0);
    entries_.prepend(entry);
    endInsertRows();
    // Every row below moved by one: its alternating background changes.
    if (entries_.size() > 1)
        emit dataChanged(index(1, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void TransferListModel::Sort(int column, bool descending) {
    emit layoutAboutToBeChanged();
    SortEntries(entries_, column, descending);
    emit layoutChanged();
    // Colours depend on the row number and so must be fetched again. An empty list has no last row
    // to name, hence the test.
    if (!entries_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TransferListModel::rowCount(const QModelIndex& parent) const {
    // Flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TransferListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant TransferListModel::data(const QModelIndex& index, int role) const {
    // Only the row is checked; for a column out of range SortCell gives an empty text.
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const ListEntry& entry = entries_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return SortCell(entry, index.column());
        case Qt::DecorationRole:
            // The image belongs to the first column, while the text colour below applies to the
            // whole row.
            return index.column() == 0 ? QVariant(Appearance::StatusImage(entry.imageIndex)) : QVariant();
        case Qt::ForegroundRole:
            if (entry.imageIndex == kFailureImage) return QColor(Qt::red);
            if (entry.imageIndex == kReminderImage) return QColor(Qt::blue);
            return {};
        case Qt::BackgroundRole:
            // Goes by the current row, not the entry: row 0 has no colour of its own, row 1 has
            // one. The palette is read at each call, so a changed palette is picked up.
            return index.row() % 2 == 1 ? QVariant(QApplication::palette().color(QPalette::ToolTipBase)) : QVariant();
        case kImageIndexRole:
            return entry.imageIndex;
        default:
            return {};
    }
}

QVariant TransferListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section is checked before Columns().at, which requires a valid position; vertical
    // headers get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns().size()) return {};
    if (role == Qt::DisplayRole) return Columns().at(section).caption;
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
