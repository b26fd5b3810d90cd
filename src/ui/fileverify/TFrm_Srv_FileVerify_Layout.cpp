// The verification dialog's controls.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/fileverify/TFrm_Srv_FileVerify.h"
#include "ui/kit/Appearance.h"

namespace {

constexpr int kHeaderHeight = 64;
// Must lie within the 1 to 99 range that SetupDepth gives SpinSample, since the spin box clamps
// whatever falls outside it.
constexpr int kDefaultSamplePercent = 10;

// Hands the widget back with its own type, so one expression creates it, names it and assigns it
// to its member. The name is read as Latin-1, so keep it plain ASCII.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The cast is unchecked: the dialog must already have a QVBoxLayout when the first Setup method
// runs. Each band is appended to it, so the order of the Setup calls is the order of the bands
// from top to bottom.
QVBoxLayout* Column(QWidget* dialog) { return static_cast<QVBoxLayout*>(dialog->layout()); }

}  // namespace

void TFrm_Srv_FileVerify::SetupHeader() {
    auto* band = new QWidget(this);
    band->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(band);
    LB_Msg = Named(new QLabel(QStringLiteral("    核对已备份的图文在各存储上是否完好......"), band), "LB_Msg");
    // Starts from a copy of the dialog's font, so the message line differs from the other texts in
    // weight alone.
    QFont bold = font();
    bold.setBold(true);
    LB_Msg->setFont(bold);
    LB_Msg->setTextFormat(Qt::PlainText);  // may quote the database's answer
    auto* emblem = new QLabel(band);
    emblem->setPixmap(Appearance::Picture(QStringLiteral("emblem_64.png")));
    row->addWidget(LB_Msg, 1);
    row->addWidget(emblem);
    Column(this)->addWidget(band);
}

// Lays out captions in column 0 and fields in column 1. ComboBox1 stays empty here, and the
// signals are connected last, once every control a handler could touch exists.
void TFrm_Srv_FileVerify::SetupChoices() {
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(24, 8, 24, 4);
    ComboBox1 = Named(new QComboBox(fields), "ComboBox1");
    CheckBoxBaidu = Named(new QCheckBox(QStringLiteral("百度网盘"), fields), "CheckBoxBaidu");
    CheckBoxFtp = Named(new QCheckBox(QStringLiteral("ftp服务器"), fields), "CheckBoxFtp");
    CheckBoxDingtalk = Named(new QCheckBox(QStringLiteral("钉盘"), fields), "CheckBoxDingtalk");
    auto* stores = new QHBoxLayout;
    for (QCheckBox* box : {CheckBoxBaidu, CheckBoxFtp, CheckBoxDingtalk}) stores->addWidget(box);
    stores->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("账套："), fields), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("存储："), fields), 1, 0);
    grid->addLayout(stores, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("校验："), fields), 2, 0, Qt::AlignTop);
    grid->addWidget(SetupDepth(fields), 2, 1);
    CheckBoxRestart =
        Named(new QCheckBox(QStringLiteral("从头开始（不接着上次停下的地方）"), fields), "CheckBoxRestart");
    LB_Resume = Named(new QLabel(fields), "LB_Resume");
    LB_Resume->setStyleSheet(QStringLiteral("color: #1f5fa8;"));
    grid->addWidget(CheckBoxRestart, 3, 1);
    grid->addWidget(LB_Resume, 4, 1);
    // Extra width goes to the fields; the captions keep their natural width.
    grid->setColumnStretch(1, 1);
    Column(this)->addWidget(fields);
    for (QCheckBox* box : {CheckBoxBaidu, CheckBoxFtp, CheckBoxDingtalk})
        connect(box, &QCheckBox::toggled, this, &TFrm_Srv_FileVerify::RefreshResumeHint);
    // Fires on filling as well as on a user's choice: clearing the box resets its index, and the
    // first entry added to an empty box becomes the current one. RefreshResumeHint therefore has
    // to cope with a box that is empty or half filled.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFrm_Srv_FileVerify::RefreshResumeHint);
}

// Leaves the placing to SetupChoices, which puts the returned widget into its grid, and so does
// not touch the dialog's column.
QWidget* TFrm_Srv_FileVerify::SetupDepth(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    RadioSize = Named(new QRadioButton(QStringLiteral("只核对是否存在、大小是否一致（快）"), box), "RadioSize");
    RadioSample = Named(new QRadioButton(QStringLiteral("另抽查部分图文的内容（下载比对MD5）："), box), "RadioSample");
    RadioContent = Named(new QRadioButton(QStringLiteral("比对全部图文的内容（逐个下载，慢）"), box), "RadioContent");
    SpinSample = Named(new QSpinBox(box), "SpinSample");
    // 0 and 100 percent are left out because RadioSize and RadioContent already stand for no
    // content and all content.
    SpinSample->setRange(1, 99);
    SpinSample->setValue(kDefaultSamplePercent);
    SpinSample->setSuffix(QStringLiteral("%"));
    auto* sample = new QHBoxLayout;
    sample->addWidget(RadioSample);
    sample->addWidget(SpinSample);
    sample->addStretch(1);
    auto* group = new QButtonGroup(box);
    for (QRadioButton* radio : {RadioSize, RadioSample, RadioContent}) group->addButton(radio);
    // Checked before the toggled signals are connected below. The other way round,
    // RefreshResumeHint would run while LB_Resume is still null, as SetupChoices creates that
    // label only after this method returns.
    RadioSize->setChecked(true);
    column->addWidget(RadioSize);
    column->addLayout(sample);
    column->addWidget(RadioContent);
    // One change of depth calls the handler twice: going from RadioSize to RadioSample toggles the
    // first off and the second on.
    for (QRadioButton* radio : {RadioSize, RadioSample, RadioContent})
        connect(radio, &QRadioButton::toggled, this, &TFrm_Srv_FileVerify::RefreshResumeHint);
    connect(SpinSample, &QSpinBox::valueChanged, this, &TFrm_Srv_FileVerify::RefreshResumeHint);
    return box;
}

// The band has stretch 1 in the dialog and Memo_Summary has stretch 1 in the band, so a taller
// window gives its extra height to the summary.
void TFrm_Srv_FileVerify::SetupProgress() {
    auto* band = new QWidget(this);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(24, 4, 24, 4);
    PB_Rows = Named(new QProgressBar(band), "PB_Rows");
    // A range of 0 to 0 would turn the bar into a moving busy indicator; 0 to 1 with value 0 shows
    // it empty until a verification reports.
    PB_Rows->setRange(0, 1);
    PB_Rows->setValue(0);
    LB_Rate = Named(new QLabel(band), "LB_Rate");
    LB_Rate->setTextFormat(Qt::PlainText);  // names the account set as the business database has it
    Memo_Summary = Named(new QPlainTextEdit(band), "Memo_Summary");
    Memo_Summary->setReadOnly(true);
    column->addWidget(PB_Rows);
    column->addWidget(LB_Rate);
    column->addWidget(Memo_Summary, 1);
    Column(this)->addWidget(band, 1);
}

void TFrm_Srv_FileVerify::SetupDiffering() {
    Band_Differing = Named(new QWidget(this), "Band_Differing");
    auto* column = new QVBoxLayout(Band_Differing);
    column->setContentsMargins(24, 0, 24, 4);
    LB_Differing = Named(new QLabel(Band_Differing), "LB_Differing");
    LB_Differing->setWordWrap(true);
    LB_Differing->setTextFormat(Qt::PlainText);
    List_Differing = Named(new QListWidget(Band_Differing), "List_Differing");
    // Longer lists scroll, so many differing rows cannot squeeze the summary above.
    List_Differing->setMaximumHeight(120);
    BitBtnResend =
        Named(new QPushButton(QStringLiteral("重新发送所选（替换存储上的副本）"), Band_Differing), "BitBtnResend");
    // Push buttons in a QDialog are auto-default, so Enter in another field could press this one
    // and replace stored copies unasked.
    BitBtnResend->setAutoDefault(false);
    column->addWidget(LB_Differing);
    column->addWidget(List_Differing);
    column->addWidget(BitBtnResend, 0, Qt::AlignRight);
    Column(this)->addWidget(Band_Differing);
    // Hidden explicitly, so showing the dialog does not bring the band up with it, and the column
    // reserves no space for it meanwhile.
    Band_Differing->setVisible(false);
    connect(BitBtnResend, &QPushButton::clicked, this, &TFrm_Srv_FileVerify::BitBtnResendClick);
}

void TFrm_Srv_FileVerify::SetupButtons() {
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(24, 0, 24, 0);
    BitBtnStart = Named(new QPushButton(QStringLiteral("开始校验(&S)"), band), "BitBtnStart");
    BitBtnStop = Named(new QPushButton(QStringLiteral("停止(&T)"), band), "BitBtnStop");
    BitBtnReport = Named(new QPushButton(QStringLiteral("打开报告(&R)"), band), "BitBtnReport");
    BitBtnClose = Named(new QPushButton(QStringLiteral("关闭(&C)"), band), "BitBtnClose");
    for (QPushButton* button : {BitBtnStart, BitBtnStop, BitBtnReport, BitBtnClose}) {
        // Keeps Enter, for instance after typing a percentage in SpinSample, from starting a
        // verification or closing the dialog.
        button->setAutoDefault(false);
        button->setMinimumHeight(30);
        row->addWidget(button);
    }
    // Nothing runs and no report exists yet, so only starting and closing are offered at first.
    BitBtnStop->setEnabled(false);
    BitBtnReport->setEnabled(false);
    Column(this)->addWidget(band);
    connect(BitBtnStart, &QPushButton::clicked, this, &TFrm_Srv_FileVerify::BitBtnStartClick);
    connect(BitBtnStop, &QPushButton::clicked, this, &TFrm_Srv_FileVerify::BitBtnStopClick);
    connect(BitBtnReport, &QPushButton::clicked, this, &TFrm_Srv_FileVerify::BitBtnReportClick);
    // Goes through the same virtual reject() as the Esc key, so the handling of a running
    // verification sits in one place.
    connect(BitBtnClose, &QPushButton::clicked, this, &TFrm_Srv_FileVerify::reject);
}
