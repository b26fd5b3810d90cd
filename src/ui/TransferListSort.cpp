/*
 * Keeps the direction of header clicks and orders entries by the text of one column.
 */
#include "ui/TransferListSort.h"

#include <algorithm>

// Returns true for descending. The toggle is shared by all columns: from 0 a click gives 1,
// ascending, and the next gives 0, descending, even on another column.
bool ListSortState::Click(int column) {
    column_ = column;
    toggle_ = toggle_ == 1 ? 0 : 1;
    return toggle_ == 0;
}

QString SortCell(const ListEntry& entry, int column) {
    const QStringList cells = entry.Cells();
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

void SortEntries(QList<ListEntry>& entries, int column, bool descending) {
    // Stable, so entries with equal text keep their previous order. Numbers compare as text: "10"
    // comes before "9".
    std::stable_sort(entries.begin(), entries.end(), [&](const ListEntry& a, const ListEntry& b) {
        const int order = QString::compare(SortCell(a, column), SortCell(b, column), Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
}
