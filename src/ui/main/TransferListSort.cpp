#include "ui/main/TransferListSort.h"

#include <algorithm>
#include <numeric>

bool ListSortState::Click(int column) {
    column_ = column;
    toggle_ = toggle_ == 1 ? 0 : 1;
    return toggle_ == 0;
}

// By reference: the view asks for every visible cell on every repaint, and a sort compares
// each entry many times, so no cell is copied or list built on the way.
const QString& SortCell(const ListEntry& entry, int column) {
    static const QString none;
    switch (column) {
        case 0:
            return entry.status;
        case 1:
            return entry.category;
        case 2:
            return entry.time;
        case 3:
            return entry.accountSet;
        case 4:
            return entry.customName;
        case 5:
            return entry.fileName;
        case 6:
            return entry.text;
        default:
            return none;
    }
}

QList<int> SortOrder(const QList<ListEntry>& entries, int column, bool descending) {
    QList<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int compared =
            QString::compare(SortCell(entries.at(a), column), SortCell(entries.at(b), column), Qt::CaseInsensitive);
        return descending ? compared > 0 : compared < 0;
    });
    return order;
}
