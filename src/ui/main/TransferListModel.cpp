#include "ui/main/TransferListModel.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <algorithm>

#include "ui/kit/Appearance.h"
#include "ui/main/TransferListSort.h"

namespace {
constexpr int kFailureImage = 8;
constexpr int kReminderImage = 0;
}  // namespace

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

void TransferListModel::SetMaxEntries(int maxEntries) {
    maxEntries_ = std::max(1, maxEntries);
    DropOldestBeyondLimit();
    BackgroundsChangedFrom(0);
}

void TransferListModel::Insert(const ListEntry& entry) {
    beginInsertRows({}, 0, 0);
    entries_.prepend(entry);
    arrivals_.prepend(nextArrival_++);
    endInsertRows();
    DropOldestBeyondLimit();
    // Every row below moved by one: its alternating background changes.
    BackgroundsChangedFrom(1);
}

void TransferListModel::DropOldestBeyondLimit() {
    while (entries_.size() > maxEntries_) {
        const int row = OldestRow();
        beginRemoveRows({}, row, row);
        entries_.removeAt(row);
        arrivals_.removeAt(row);
        endRemoveRows();
    }
}

// Unsorted, the list is in arrival order; after a sort the oldest may stand anywhere, and
// one pass over a few thousand numbers per entry is nothing beside the entry itself.
int TransferListModel::OldestRow() const {
    if (newestFirst_) return static_cast<int>(entries_.size()) - 1;
    return static_cast<int>(std::min_element(arrivals_.cbegin(), arrivals_.cend()) - arrivals_.cbegin());
}

void TransferListModel::BackgroundsChangedFrom(int row) {
    if (row < rowCount())
        emit dataChanged(index(row, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void TransferListModel::Sort(int column, bool descending) {
    const QList<int> order = SortOrder(entries_, column, descending);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<ListEntry> entries;
    QList<quint64> arrivals;
    QList<int> newRow(order.size());
    entries.reserve(order.size());
    arrivals.reserve(order.size());
    for (int row = 0; row < order.size(); ++row) {
        entries.append(entries_.at(order.at(row)));
        arrivals.append(arrivals_.at(order.at(row)));
        newRow[order.at(row)] = row;
    }
    entries_.swap(entries);
    arrivals_.swap(arrivals);
    newestFirst_ = std::is_sorted(arrivals_.crbegin(), arrivals_.crend());
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) to.append(index(newRow.at(old.row()), old.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (!entries_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TransferListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TransferListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant TransferListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const ListEntry& entry = entries_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return SortCell(entry, index.column());
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(Appearance::StatusImage(entry.imageIndex)) : QVariant();
        case Qt::ForegroundRole:
            if (entry.imageIndex == kFailureImage) return QColor(Qt::red);
            if (entry.imageIndex == kReminderImage) return QColor(Qt::blue);
            return {};
        case Qt::BackgroundRole:
            return index.row() % 2 == 1 ? QVariant(QApplication::palette().color(QPalette::ToolTipBase)) : QVariant();
        case kImageIndexRole:
            return entry.imageIndex;
        default:
            return {};
    }
}

QVariant TransferListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns().size()) return {};
    if (role == Qt::DisplayRole) return Columns().at(section).caption;
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
