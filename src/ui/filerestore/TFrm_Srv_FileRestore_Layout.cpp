// The restore dialog's controls.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/filerestore/TFrm_Srv_FileRestore.h"
#include "ui/kit/Appearance.h"

namespace {

constexpr int kHeaderHeight = 64;
constexpr int kSummaryHeight = 70;

// Hands back the pointer it was given with its type kept, so a control can be created, named and
// stored in its member in one expression. The name is read as Latin-1 and must stay within it.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The cast is unchecked: the dialog must already have a QVBoxLayout as its layout before a Setup
// method runs. Each Setup method appends its band through this, so the order in which they are
// called is the order of the bands from top to bottom.
QVBoxLayout* Column(QWidget* dialog) { return static_cast<QVBoxLayout*>(dialog->layout()); }

QDateEdit* DateEdit(QWidget* parent, const char* name, const QDate& date) {
    auto* edit = Named(new QDateEdit(date, parent), name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Disabled to match its check box, which starts unticked: toggled is sent on a change, so
    // nothing would bring the two into line at the start.
    edit->setEnabled(false);
    return edit;
}

}  // namespace

void TFrm_Srv_FileRestore::SetupHeader() {
    auto* band = new QWidget(this);
    band->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(band);
    LB_Msg = Named(new QLabel(QStringLiteral("    从存储上找回已备份的图文，服务的备份和恢复照常进行......"), band),
                   "LB_Msg");
    // Starts from the dialog's own font, so that the weight alone sets the message apart.
    QFont bold = font();
    bold.setBold(true);
    LB_Msg->setFont(bold);
    auto* emblem = new QLabel(band);
    emblem->setPixmap(Appearance::Picture(QStringLiteral("emblem_64.png")));
    // The stretch gives the message the spare width and keeps the picture at the right edge.
    row->addWidget(LB_Msg, 1);
    row->addWidget(emblem);
    Column(this)->addWidget(band);
}

void TFrm_Srv_FileRestore::SetupSearch() {
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(24, 4, 24, 4);
    ComboBox1 = Named(new QComboBox(fields), "ComboBox1");
    Edit_Name = Named(new QLineEdit(fields), "Edit_Name");
    Edit_Name->setPlaceholderText(QStringLiteral("文件名或自定义名称的一部分，不分大小写"));
    const QDate today = QDate::currentDate();
    CheckBoxFrom = Named(new QCheckBox(QStringLiteral("从"), fields), "CheckBoxFrom");
    // addMonths falls back to the last day of a shorter month: on 2025-03-31 the field starts at
    // 2025-02-28. Both dates are proposals that stay greyed until their box is ticked.
    Date_From = DateEdit(fields, "Date_From", today.addMonths(-1));
    CheckBoxTo = Named(new QCheckBox(QStringLiteral("到"), fields), "CheckBoxTo");
    Date_To = DateEdit(fields, "Date_To", today);
    CheckBoxMissing = Named(new QCheckBox(QStringLiteral("只找备份文件夹中已不存在的图文"), fields), "CheckBoxMissing");
    BitBtnSearch = Named(new QPushButton(QStringLiteral("查找(&F)"), fields), "BitBtnSearch");
    auto* dates = new QHBoxLayout;
    // The element type is spelled out because check boxes and date fields are pointers of
    // different classes, from which a braced list cannot deduce a common type.
    for (QWidget* widget : std::initializer_list<QWidget*>{CheckBoxFrom, Date_From, CheckBoxTo, Date_To})
        dates->addWidget(widget);
    dates->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("账套："), fields), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("名称："), fields), 1, 0);
    grid->addWidget(Edit_Name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("备份日期："), fields), 2, 0);
    grid->addLayout(dates, 2, 1);
    grid->addWidget(CheckBoxMissing, 3, 1);
    grid->addWidget(BitBtnSearch, 3, 2);
    grid->setColumnStretch(1, 1);
    Column(this)->addWidget(fields);
    // toggled carries the new state, so the date field follows its box both ways, also when code
    // sets the tick. Unticking keeps the date that was entered.
    connect(CheckBoxFrom, &QCheckBox::toggled, Date_From, &QWidget::setEnabled);
    connect(CheckBoxTo, &QCheckBox::toggled, Date_To, &QWidget::setEnabled);
    connect(BitBtnSearch, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnSearchClick);
    connect(Edit_Name, &QLineEdit::returnPressed, this, &TFrm_Srv_FileRestore::BitBtnSearchClick);
}

void TFrm_Srv_FileRestore::SetupList() {
    auto* band = new QWidget(this);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(24, 0, 24, 0);
    // Starts without rows. The column count must match the labels below: columns 0 to 4 describe
    // the backed up row and 5 to 7 stand for the stores. Cells are addressed by index, so a column
    // inserted here shifts those after it.
    Grid_Rows = Named(new QTableWidget(0, 8, band), "Grid_Rows");
    Grid_Rows->setHorizontalHeaderLabels({QStringLiteral("账套"), QStringLiteral("自定义图文名称"),
                                          QStringLiteral("系统图文名称"), QStringLiteral("备份日期"),
                                          QStringLiteral("图文文件"), QStringLiteral("百度网盘"),
                                          QStringLiteral("ftp服务器"), QStringLiteral("钉盘")});
    // Together with the extended selection this makes a choice consist of whole rows, several of
    // them with Ctrl or Shift.
    Grid_Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid_Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Rows->verticalHeader()->setVisible(false);
    Grid_Rows->horizontalHeader()->setStretchLastSection(true);
    BitBtnCheck = Named(new QPushButton(QStringLiteral("查询各存储上的副本(&Q)"), band), "BitBtnCheck");
    auto* row = new QHBoxLayout;
    row->addWidget(BitBtnCheck);
    row->addStretch(1);
    column->addWidget(Grid_Rows, 1);
    column->addLayout(row);
    // This band alone is added with a stretch, so the list takes the height gained when the dialog
    // is enlarged.
    Column(this)->addWidget(band, 1);
    connect(BitBtnCheck, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnCheckClick);
}

void TFrm_Srv_FileRestore::SetupRestore() {
    auto* band = new QWidget(this);
    auto* grid = new QGridLayout(band);
    grid->setContentsMargins(24, 4, 24, 4);
    ComboStore = Named(new QComboBox(band), "ComboStore");
    ComboTarget = Named(new QComboBox(band), "ComboTarget");
    // Typed text need not match an entry of the list, so the current index alone does not tell the
    // target folder.
    ComboTarget->setEditable(true);
    ComboTarget->setToolTip(QStringLiteral("备份文件夹、恢复文件夹或它们下面的文件夹；已有的文件不会被替换"));
    BitBtnBrowse = Named(new QPushButton(QStringLiteral("选择..."), band), "BitBtnBrowse");
    PB_Rows = Named(new QProgressBar(band), "PB_Rows");
    // A range of 0 to 1 at value 0 draws an empty bar. A range of 0 to 0 would make Qt show its
    // moving busy indicator before work has begun.
    PB_Rows->setRange(0, 1);
    PB_Rows->setValue(0);
    LB_Rate = Named(new QLabel(band), "LB_Rate");
    Memo_Summary = Named(new QPlainTextEdit(band), "Memo_Summary");
    Memo_Summary->setReadOnly(true);
    // A fixed height keeps a long summary from taking room from the list; the text scrolls
    // instead.
    Memo_Summary->setFixedHeight(kSummaryHeight);
    grid->addWidget(new QLabel(QStringLiteral("从："), band), 0, 0);
    grid->addWidget(ComboStore, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("找回到："), band), 1, 0);
    grid->addWidget(ComboTarget, 1, 1);
    grid->addWidget(BitBtnBrowse, 1, 2);
    // Spans the label, field and button columns, as the rate and the summary below do.
    grid->addWidget(PB_Rows, 2, 0, 1, 3);
    grid->addWidget(LB_Rate, 3, 0, 1, 3);
    grid->addWidget(Memo_Summary, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    Column(this)->addWidget(band);
    connect(BitBtnBrowse, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnBrowseClick);
}

void TFrm_Srv_FileRestore::SetupButtons() {
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(24, 0, 24, 0);
    BitBtnRestoreChosen = Named(new QPushButton(QStringLiteral("找回选中的(&R)"), band), "BitBtnRestoreChosen");
    BitBtnRestoreAll = Named(new QPushButton(QStringLiteral("找回全部(&A)"), band), "BitBtnRestoreAll");
    BitBtnStop = Named(new QPushButton(QStringLiteral("停止(&T)"), band), "BitBtnStop");
    BitBtnReport = Named(new QPushButton(QStringLiteral("打开报告(&P)"), band), "BitBtnReport");
    BitBtnClose = Named(new QPushButton(QStringLiteral("关闭(&C)"), band), "BitBtnClose");
    for (QPushButton* button : {BitBtnRestoreChosen, BitBtnRestoreAll, BitBtnStop, BitBtnReport, BitBtnClose}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in a
        // field could then trigger one of these. Switched off, Enter there neither starts a
        // restore nor closes the dialog through them.
        button->setAutoDefault(false);
        button->setMinimumHeight(30);
        row->addWidget(button);
    }
    // No job is under way and no report is known while the dialog is built, so these two wait to
    // be enabled later.
    BitBtnStop->setEnabled(false);
    BitBtnReport->setEnabled(false);
    Column(this)->addWidget(band);
    connect(BitBtnRestoreChosen, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnRestoreChosenClick);
    connect(BitBtnRestoreAll, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnRestoreAllClick);
    connect(BitBtnStop, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnStopClick);
    connect(BitBtnReport, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::BitBtnReportClick);
    // Escape and the window's close button reach reject as well, so what it does about running
    // work holds for all ways of closing.
    connect(BitBtnClose, &QPushButton::clicked, this, &TFrm_Srv_FileRestore::reject);
}
