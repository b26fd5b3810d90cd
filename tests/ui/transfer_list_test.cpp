/*
 * Exercises the transfer list, its pictures, the progress strip and the status bar as separate
 * widgets, without the main window. Entries made by the helpers go through
 * TransferListView::AddEntry into the view's model and are read back as cells, as the selection
 * and, in one test, as drawn pixels. A new entry goes in at row 0 whatever the sort, a header
 * click reorders the rows present, and the limit drops entries by age of arrival and not by row.
 * The last test feeds the list through StatusModel and ListSink instead, which brings in the
 * running numbers and the log. Tests address columns by number: 0 is the status, 2 the time and 6
 * the text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>

#include "logs/LogWriter.h"
#include "service/StatusModel.h"
#include "support/ErrorLogText.h"
#include "support/QtPrinters.h"

#include "transfer/SilentSink.h"
#include "transfer/StatusTexts.h"
#include "ui/kit/Appearance.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/ProgressStrip.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"
#include "ui/support/UiHarness.h"

namespace {

// Builds an entry with the picture and word that belong to its kind, so kind 0 with number 3 reads
// "成功[3]". The fields not set here stay empty, and the pixel test relies on that for column 3.
ListEntry Entry(int kindNumber, const QString& time, const QString& text, int number) {
    const auto kind = static_cast<EntryKind>(kindNumber);
    ListEntry e;
    e.kind = kind;
    e.imageIndex = StatusTexts::StatusImageIndex(kind);
    e.status = StatusTexts::StatusWord(kind) + QStringLiteral("[%1]").arg(number);
    e.category = QStringLiteral("备份");
    e.time = time;
    e.text = text;
    return e;
}

// Reads one column from the top row down, so the result shows the order in which the rows stand.
QStringList Column(const TransferListModel& model, int column) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) cells << model.index(row, column).data().toString();
    return cells;
}

// Entries numbered 1..count, text "e<n>", times one minute apart from 09:00 (so the time
// column sorts in arrival order).
void AddNumbered(TransferListView& view, int from, int to) {
    for (int n = from; n <= to; ++n) {
        // Even numbers become successes (kind 0) and odd ones failures (kind 1). The minute is
        // padded to two digits, so 5 gives 09:05:00 and text order equals time order; numbers must
        // stay below 60 to remain valid minutes.
        view.AddEntry(Entry(n % 2 == 0 ? 0 : 1, QStringLiteral("2026-06-14 09:%1:00").arg(n, 2, 10, QChar(u'0')),
                            QStringLiteral("e%1").arg(n), n));
    }
}

QStringList SelectedTexts(const TransferListView& view) {
    QStringList texts;
    // selectedRows(6) gives one index per fully selected row, placed in the text column, so a
    // selected row counts once and not once per cell.
    for (const QModelIndex& index : view.selectionModel()->selectedRows(6)) texts << index.data().toString();
    return texts;
}

// The window as the status model sees it: entries go straight into the list.
class ListSink final : public SilentSink {
public:
    explicit ListSink(TransferListView& view) : view_(view) {}
    void AddListEntry(const ListEntry& entry) override { view_.AddEntry(entry); }

private:
    // Held by reference and not owned: the view has to outlive the sink.
    TransferListView& view_;
};

}  // namespace

TEST(Pictures, EveryPictureOfTheResourcesLoads) {
    for (int index : {0, 4, 5, 8, 9, 10}) EXPECT_FALSE(Appearance::StatusImage(index).isNull()) << index;
    // Index 1 has no picture, and asking for it gives a null icon, not a failure.
    EXPECT_TRUE(Appearance::StatusImage(1).isNull());
    for (int index = 0; index < 6; ++index) EXPECT_FALSE(Appearance::ToolImage(index).isNull()) << index;
    EXPECT_FALSE(Appearance::Emblem().isNull());
    for (const char* name : {"dbcfg_artwork.png", "dbcfg_logo.png", "about_header.png"}) {
        EXPECT_FALSE(Appearance::Picture(QString::fromLatin1(name)).isNull()) << name;
    }
}

TEST(Pictures, EachStatusImageIsMadeOnceAndSharedByEveryRepaint) {
    TransferListView view;
    view.AddEntry(Entry(0, QStringLiteral("2026-06-14 09:00:00"), QStringLiteral("ok"), 1));
    const QModelIndex cell = view.Model()->index(0, 0);
    // Copies of a QIcon share their cacheKey, while an icon loaded anew gets another one. Equal
    // keys thus prove that the same icon came back.
    const qint64 first = cell.data(Qt::DecorationRole).value<QIcon>().cacheKey();
    EXPECT_EQ(cell.data(Qt::DecorationRole).value<QIcon>().cacheKey(), first) << "no new icon per paint";
    // Kind 0 maps to picture 5, so the cell and a direct request must meet in the same shared
    // icon.
    EXPECT_EQ(Appearance::StatusImage(5).cacheKey(), first);
    EXPECT_EQ(Appearance::ToolImage(0).cacheKey(), Appearance::ToolImage(0).cacheKey());
}

TEST(TransferListSorting, EveryHeaderClickFlipsTheDirection) {
    // There is one direction for the whole list, not one per column. The clicks on 2, 2, 5 and 0
    // give descending, ascending, descending, ascending, although the column changes on the way.
    ListSortState state;
    EXPECT_TRUE(state.Click(2)) << "the first click sorts descending";
    EXPECT_FALSE(state.Click(2));
    EXPECT_TRUE(state.Click(5)) << "whichever column is clicked";
    EXPECT_FALSE(state.Click(0));
    EXPECT_EQ(state.Column(), 0);
}

TEST(TransferListSorting, NewestFirstByTimeThenAscendingAndNewEntriesStayOnTop) {
    TransferListView view;
    view.AddEntry(Entry(0, QStringLiteral("2026-06-14 09:00:00"), QStringLiteral("b"), 1));
    view.AddEntry(Entry(1, QStringLiteral("2026-06-14 11:00:00"), QStringLiteral("A"), 2));
    // This entry arrives last but has the middle time. It still stands above the 11:00 entry,
    // because before the first header click the order is that of arrival.
    view.AddEntry(Entry(2, QStringLiteral("2026-06-14 10:00:00"), QStringLiteral("c"), 3));
    const TransferListModel& model = *view.Model();
    EXPECT_EQ(Column(model, 0),
              (QStringList{QStringLiteral("提醒[3]"), QStringLiteral("失败[2]"), QStringLiteral("成功[1]")}))
        << "newest entry at the top";

    view.HeaderClicked(2);
    EXPECT_EQ(Column(model, 2),
              (QStringList{QStringLiteral("2026-06-14 11:00:00"), QStringLiteral("2026-06-14 10:00:00"),
                           QStringLiteral("2026-06-14 09:00:00")}));
    // The second click of the view, so it sorts ascending although column 6 was not clicked
    // before.
    view.HeaderClicked(6);
    EXPECT_EQ(Column(model, 6), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}))
        << "ascending, letter case ignored";
    // Under the ascending text sort "z" belongs at the bottom, and by its time it is the oldest.
    // It lands in row 0 all the same and becomes the current, selected row.
    view.AddEntry(Entry(3, QStringLiteral("2026-06-14 08:00:00"), QStringLiteral("z"), 4));
    EXPECT_EQ(model.index(0, 6).data().toString(), QStringLiteral("z")) << "no re-sort on insert";
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
}

TEST(TransferListLook, ColumnsColoursAndAlternatingRows) {
    TransferListView view;
    view.resize(1400, 300);
    // Rows stand in reverse order of arrival: the failure added last is row 0, the reminder row 1
    // and the success row 2. The colour checks below count on this.
    view.AddEntry(Entry(0, QStringLiteral("2026-06-14 09:00:00"), QStringLiteral("ok"), 1));
    view.AddEntry(Entry(2, QStringLiteral("2026-06-14 09:00:01"), QStringLiteral("请配置图文"), 2));
    view.AddEntry(Entry(1, QStringLiteral("2026-06-14 09:00:02"), QStringLiteral("网络异常"), 3));
    const TransferListModel& model = *view.Model();
    QStringList captions;
    QList<int> widths;
    for (int c = 0; c < model.columnCount(); ++c) {
        captions << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        widths << view.columnWidth(c);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("状态"), QStringLiteral("类别"), QStringLiteral("时间"),
                                     QStringLiteral("账套"), QStringLiteral("自定义图文名称"),
                                     QStringLiteral("系统图文名称"), QStringLiteral("说明")}));
    EXPECT_EQ(widths, (QList<int>{118, 60, 145, 109, 200, 320, 500}));
    EXPECT_EQ(view.iconSize(), QSize(24, 24));

    // The text colour follows the kind of the entry, while the background checked further down
    // follows the row's position.
    EXPECT_EQ(model.index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "failure";
    EXPECT_EQ(model.index(1, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue)) << "reminder";
    EXPECT_FALSE(model.index(2, 3).data(Qt::ForegroundRole).isValid()) << "success keeps the default";
    const QColor infoTip = QApplication::palette().color(QPalette::ToolTipBase);
    // The tint belongs to odd rows: row 1 has it, while rows 0 and 2 return no brush and leave the
    // view's own background.
    EXPECT_FALSE(model.index(0, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.index(1, 1).data(Qt::BackgroundRole).value<QColor>(), infoTip);
    EXPECT_FALSE(model.index(2, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The selected (newest) row is drawn on aqua, the second row on the info-tip colour.
    view.show();
    const QImage shot = view.grab().toImage();
    // A pixel 50 px into a column without text shows the bare background. Over a glyph the sample
    // would mix in the text colour. The viewport's offset is added because grab() takes in the
    // header and frame as well.
    const int x = view.viewport()->x() + view.columnViewportPosition(3) + 50;  // the empty 账套 column
    const auto pixelOfRow = [&](int row) {
        return shot.pixelColor(x, view.viewport()->y() + view.rowViewportPosition(row) + view.rowHeight(row) / 2);
    };
    // The model gives no background for row 0, so this colour comes from the delegate, which
    // paints the selection that AddEntry set.
    EXPECT_EQ(pixelOfRow(0), TransferListDelegate::SelectedBackground());
    EXPECT_EQ(pixelOfRow(1), infoTip);
    SaveScreenshot(view, QStringLiteral("transfer_list.png"));
}

TEST(ProgressPanel, BeginStepDetailAndEnd) {
    QWidget parent;
    // The parent widget owns the strip and deletes it, hence the bare new. The parent is shown as
    // well, because isVisible() stays false for a child of a hidden parent.
    auto& strip = *new ProgressStrip(&parent);
    parent.show();
    EXPECT_FALSE(strip.isVisible()) << "hidden at first";
    strip.Operation(ProgressOp::Begin, 4);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_TRUE(strip.IsAnimating());
    EXPECT_EQ(strip.FilesGauge()->maximum(), 4);
    strip.Operation(ProgressOp::Step, 0);
    strip.Operation(ProgressOp::Step, 0);
    EXPECT_EQ(strip.FilesGauge()->value(), 2);
    strip.Operation(ProgressOp::ShowDetail, 0);
    // 3 << 31 is 6442450944 bytes (6 GiB) and 5 << 31 is 10737418240 (10 GiB). Both are too large
    // for the int range of a QProgressBar, so the strip has to scale them; 3/5 gives the 0.6
    // checked below.
    strip.ShowPart({QStringLiteral("2/5"), 3LL << 31, 5LL << 31, QStringLiteral("512K/s[1024K/4096K]耗时：2秒")});
    EXPECT_TRUE(strip.DetailVisible());
    EXPECT_EQ(strip.PartCounter()->text(), QStringLiteral("2/5"));
    // Compared as a ratio, because the maximum the strip chooses for its gauge is its own affair.
    EXPECT_NEAR(static_cast<double>(strip.PartGauge()->value()) / strip.PartGauge()->maximum(), 0.6, 1e-6)
        << "a 10 GiB file in proportion";
    strip.Operation(ProgressOp::HideDetail, 0);
    EXPECT_FALSE(strip.DetailVisible());
    strip.Operation(static_cast<ProgressOp>(99), 0);
    EXPECT_TRUE(strip.isVisible()) << "an unknown operation does nothing";
    // A new Begin without an End in between must clear the last run: the file gauge goes from 2
    // back to 0 and the part text "2/5" disappears.
    strip.Operation(ProgressOp::Begin, 1);
    EXPECT_EQ(strip.FilesGauge()->value(), 0);
    EXPECT_TRUE(strip.PartCounter()->text().isEmpty());
    strip.Operation(ProgressOp::End, 0);
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(strip.IsAnimating());
}

TEST(StatusBar, StartTimeRunningTimeAndServicePanels) {
    const QDateTime start(QDate(2026, 6, 14), QTime(9, 30, 15));
    QDateTime now = start;
    // The bar gets its time from this function, which reads the local variable by reference.
    // Assigning to now moves the bar's clock without waiting.
    MainStatusBar bar(nullptr, [&] { return now; });
    bar.Start(start);
    EXPECT_EQ(bar.PanelText(0), QStringLiteral("启动时间：2026-06-14 09:30:15"));
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("已运行时间：0天0小时0分0秒"));
    EXPECT_TRUE(bar.IsRefreshing());
    // 2 * 3600 + 3 * 60 + 4 is 7384 seconds on top of one full day, so every unit of the text gets
    // a different value and swapped units would show.
    now = start.addDays(1).addSecs(2 * 3600 + 3 * 60 + 4);
    // Called directly, so that the check does not depend on when the bar's own refresh comes
    // round.
    bar.RefreshRunningTime();
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("已运行时间：1天2小时3分4秒"));
    bar.SetPanels(QStringLiteral("账套：总公司"), QStringLiteral("状态：已启动服务"));
    // Replaces panel 3 alone; the account text in panel 2, set by the call before, must survive.
    bar.SetStatusPanel(QStringLiteral("状态：已启动服务[运行中●●]"));
    EXPECT_EQ(bar.PanelText(2), QStringLiteral("账套：总公司"));
    EXPECT_EQ(bar.PanelText(3), QStringLiteral("状态：已启动服务[运行中●●]"));
}

TEST(TransferListLimit, OldestEntriesGoWhileSelectionAndScrollFollowTheNewest) {
    TransferListView view;
    view.SetMaxEntries(4);
    view.resize(600, 90);  // two rows visible: the list scrolls
    view.show();
    AddNumbered(view, 1, 4);
    view.scrollToBottom();
    // Four entries stand as e4, e3, e2, e1, so row 3 is e1. Selecting it while scrolled down is
    // the hard case: the selected row itself is removed and the view is far from the new one.
    view.selectRow(3);  // the oldest entry, the one the next entry pushes out
    ASSERT_GT(view.verticalScrollBar()->value(), 0);

    // With the limit at 4, e5 pushes out e1 and e6 pushes out e2.
    AddNumbered(view, 5, 6);
    const TransferListModel& model = *view.Model();
    EXPECT_EQ(Column(model, 6),
              (QStringList{QStringLiteral("e6"), QStringLiteral("e5"), QStringLiteral("e4"), QStringLiteral("e3")}));
    EXPECT_EQ(Column(model, 0).first(), QStringLiteral("成功[6]")) << "the number is the entry's, not the row count";
    EXPECT_EQ(view.model()->rowCount(), 4);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(SelectedTexts(view), QStringList{QStringLiteral("e6")}) << "one selected row, the newest";
    EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "scrolled back to the newest entry";
    // The entry at the very top of the viewport is row 0, which confirms the scroll position by
    // what is shown.
    EXPECT_EQ(view.rowAt(0), 0);
}

TEST(TransferListLimit, AfterASortTheOldestEntryGoesWhereverItStands) {
    TransferListView view;
    view.SetMaxEntries(4);
    AddNumbered(view, 1, 4);
    view.HeaderClicked(2);  // descending by time: newest first, as inserted
    view.HeaderClicked(2);  // ascending: e1 at the top, e4 at the bottom
    const TransferListModel& model = *view.Model();
    ASSERT_EQ(Column(model, 6),
              (QStringList{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e4")}));

    AddNumbered(view, 5, 6);  // new entries at the top; e1 and e2 go, from the top of the sort
    // Removing the bottom row at each insert would have dropped e4 and then e3. The model goes by
    // arrival instead, and the remaining e3 and e4 keep the order of the sort.
    EXPECT_EQ(Column(model, 6),
              (QStringList{QStringLiteral("e6"), QStringLiteral("e5"), QStringLiteral("e3"), QStringLiteral("e4")}));
    // Third click on this view, so the direction is descending again even though the column is
    // new.
    view.HeaderClicked(6);  // descending by text
    EXPECT_EQ(Column(model, 6),
              (QStringList{QStringLiteral("e6"), QStringLiteral("e5"), QStringLiteral("e4"), QStringLiteral("e3")}));
    // The oldest entry left is e3, which this time does stand at the bottom.
    AddNumbered(view, 7, 7);
    EXPECT_EQ(Column(model, 6),
              (QStringList{QStringLiteral("e7"), QStringLiteral("e6"), QStringLiteral("e5"), QStringLiteral("e4")}));
    EXPECT_EQ(SelectedTexts(view), QStringList{QStringLiteral("e7")});
}

TEST(TransferListLimit, ASortKeepsTheSelectionOnItsEntry) {
    TransferListView view;
    AddNumbered(view, 1, 5);
    // Five entries stand as e5, e4, e3, e2, e1, which makes row 1 e4.
    view.selectRow(1);  // e4
    view.HeaderClicked(2);
    view.HeaderClicked(2);  // ascending: e4 moves to row 3
    // The selection is checked by text and the current index by row: after the sort both must
    // point at e4, now fourth from the top.
    EXPECT_EQ(SelectedTexts(view), QStringList{QStringLiteral("e4")});
    EXPECT_EQ(view.currentIndex().row(), 3);
}

TEST(TransferListLimit, ASmallerLimitDropsTheOldestAtOnceAndOneEntryAlwaysStays) {
    TransferListView view;
    AddNumbered(view, 1, 5);
    EXPECT_EQ(view.Model()->MaxEntries(), 5000) << "the built-in default";
    view.SetMaxEntries(2);
    // Lowering the limit trims at once, without waiting for the next entry: e3, e2 and e1 go.
    EXPECT_EQ(Column(*view.Model(), 6), (QStringList{QStringLiteral("e5"), QStringLiteral("e4")}));
    // Zero and negative limits act as 1, so the newest entry remains and the list does not empty.
    for (int limit : {0, -3}) {
        view.SetMaxEntries(limit);
        EXPECT_EQ(Column(*view.Model(), 6), QStringList{QStringLiteral("e5")}) << limit;
    }
}

// Numbers run on past the limit without gaps, and the log keeps what the list let go.
TEST(TransferListLimit, TheListIsAWindowOnTheLog) {
    QTemporaryDir dir;
    TransferListView view;
    view.SetMaxEntries(3);
    ListSink sink(view);
    // Writes into the temporary folder, which is declared first and so is deleted after the writer
    // and the model are gone.
    const LogWriter log(dir.path());
    StatusModel status(sink, log, [] { return EntryContext{}; });
    // The status model gives out the numbers here, not the test. Each call reaches both the list,
    // through the sink, and the log.
    for (int n = 1; n <= 7; ++n) status.StatusEntry(EntryKind::Success, QStringLiteral("row %1").arg(n));

    // Three rows remain of seven, yet they keep the numbers 5 to 7: the count belongs to the
    // status model and is not derived from the rows.
    EXPECT_EQ(Column(*view.Model(), 0),
              (QStringList{QStringLiteral("成功[7]"), QStringLiteral("成功[6]"), QStringLiteral("成功[5]")}));
    const QString logText = ReadLogText(dir.path(), QStringLiteral("BakLog"));
    for (int n = 1; n <= 7; ++n) {
        // The tab and the line break below are part of the search, so the number and the text must
        // end their fields and not just occur somewhere in them.
        EXPECT_TRUE(logText.contains(QStringLiteral("状态：成功[%1]\t").arg(n))) << n;
        EXPECT_TRUE(logText.contains(QStringLiteral("说明：row %1\r\n").arg(n))) << n;
    }
}
