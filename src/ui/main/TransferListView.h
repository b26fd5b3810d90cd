#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

#include "transfer/UiSink.h"
#include "ui/main/TransferListSort.h"

class TransferListModel;

// Draws a selected entry on an aqua background, over the alternating colour, and keeps the
// entry's own text colour.
class TransferListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor SelectedBackground();
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The transfer list of the main window: a read-only report with grid lines, whole-row
// selection and 24-pixel status images. New entries go to the top and are selected; a click
// on a column header sorts the entries (ListSortState). It holds the newest entries up to its
// limit (`[List] MaxEntries` of setup.ini); the logs hold them all.
class TransferListView : public QTableView {
public:
    explicit TransferListView(QWidget* parent = nullptr);

    void SetMaxEntries(int maxEntries);
    void AddEntry(const ListEntry& entry);
    void HeaderClicked(int column);

    TransferListModel* Model() const { return model_; }

private:
    TransferListModel* model_;
    ListSortState sort_;
};
