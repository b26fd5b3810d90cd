#pragma once

#include <QList>

#include "transfer/UiSink.h"

// Sorting of the transfer list by a click on a column header. Every click flips the
// direction, whichever column is clicked: the first click after the window was created
// sorts descending, the next ascending, and so on. Cells compare as text without regard to
// letter case (every column of the list is left-aligned, which makes them text columns).
class ListSortState {
public:
    // Registers a click on the column; true when the list is to be sorted descending.
    bool Click(int column);

    int Column() const { return column_; }

private:
    int column_ = -1;
    int toggle_ = 1;  // 1 at creation: the first click makes it 0, a descending sort
};

// The cell of an entry in the column (0 is the status word with its number); empty for a
// column the list does not have.
const QString& SortCell(const ListEntry& entry, int column);

// The positions of the entries in sorted order: result[i] is the current position of the
// entry that goes to position i. Entries with equal cells keep their order.
QList<int> SortOrder(const QList<ListEntry>& entries, int column, bool descending);
