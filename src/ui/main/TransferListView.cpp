#include "ui/main/TransferListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include "ui/main/TransferListModel.h"

namespace {
constexpr int kImageSize = 24;
constexpr int kRowHeight = 26;
}  // namespace

QColor TransferListDelegate::SelectedBackground() { return QColor(0x00, 0xFF, 0xFF); }

void TransferListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    item.backgroundBrush = Qt::NoBrush;  // the aqua below is the whole background
    painter->fillRect(option.rect, SelectedBackground());
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

TransferListView::TransferListView(QWidget* parent) : QTableView(parent), model_(new TransferListModel(this)) {
    setModel(model_);
    setItemDelegate(new TransferListDelegate(this));
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kImageSize, kImageSize));
    setWordWrap(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto& columns = TransferListModel::Columns();
    for (int column = 0; column < columns.size(); ++column) setColumnWidth(column, columns.at(column).width);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TransferListView::HeaderClicked);
}

void TransferListView::SetMaxEntries(int maxEntries) { model_->SetMaxEntries(maxEntries); }

void TransferListView::AddEntry(const ListEntry& entry) {
    model_->Insert(entry);
    const QModelIndex top = model_->index(0, 0);
    setCurrentIndex(top);
    selectRow(0);
    scrollTo(top);
}

void TransferListView::HeaderClicked(int column) { model_->Sort(column, sort_.Click(column)); }
