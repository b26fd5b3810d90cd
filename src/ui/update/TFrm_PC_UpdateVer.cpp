/*
 * Runs the update dialog's check and download as background jobs and brings their results back to
 * the widgets through the hand-over. The status of the last check decides what the main button
 * does: after a newer release was found it downloads, otherwise it checks again. With a service
 * checker set, both steps take the service's variants. The shared updateFlag is at once the signal
 * a running download polls for cancelling and the lock that keeps the dialog open. After a
 * successful download the verified program is stored first, then the dialog closes, and last the
 * program is asked to close.
 */
#include "ui/update/TFrm_PC_UpdateVer.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>

#include "base/InfoBox.h"
#include "base/ProcessValues.h"
#include "config/SetupSettings.h"
#include "logs/LogWriter.h"
#include "notice/NoticeCenter.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GuiHandOver.h"
#include "ui/kit/ShellOpener.h"
#include "ui/kit/UiServices.h"
#include "ui/kit/WebLinks.h"
#include "ui/update/UpdateChecks.h"
#include "ui/wait/WaitOverlays.h"
#include "update/UpgraderDownload.h"

namespace {

constexpr qint64 kProgressIntervalMs = 50;  // at most about 20 progress hand-overs a second

}  // namespace

TFrm_PC_UpdateVer::TFrm_PC_UpdateVer(UiServices& services, DialogJobs jobs, std::function<void()> closeProgram,
                                     QWidget& owner)
    : QDialog(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(services),
      jobs_(std::move(jobs)),
      closeProgram_(std::move(closeProgram)) {
    setWindowTitle(QStringLiteral("在线升级"));
    setFont(Appearance::WindowFont());
    setFixedSize(kClientWidth, kClientHeight);
    SetupControls();
    // Needs the fixed size set above, since rect() is used for centring. An owner of 1000x800 at
    // (100, 50) has its centre at (599, 449); less the dialog's own centre (196, 240) this gives
    // (403, 209).
    move(owner.geometry().center() - rect().center());
    // True means no download runs. Were it left false, Downloading() would hold and the dialog
    // would refuse to close.
    services_.values.updateFlag = true;
}

void TFrm_PC_UpdateVer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not start another check.
    if (!event->spontaneous()) StartCheck();
}

void TFrm_PC_UpdateVer::BitBtn1Click() {
    if (status_ == UpdateCheck::Status::Newer && checks_) {
        StartServiceDownload();
    } else if (status_ == UpdateCheck::Status::Newer) {
        StartDownload();
    } else {
        StartCheck();
    }
}

void TFrm_PC_UpdateVer::BitBtn2Click() {
    // Set before close(), because closeEvent ignores the request while Downloading() holds. The
    // same store makes the job's cancelled() true at its next poll.
    services_.values.updateFlag = true;
    close();
}

// After a successful download updateFlag stays false, so closeForUpgrade_ is what lets the dialog
// close then.
bool TFrm_PC_UpdateVer::Downloading() const { return !services_.values.updateFlag && !closeForUpgrade_; }

void TFrm_PC_UpdateVer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        if (!Downloading()) close();
        return;  // while a download runs the dialog cannot be closed away
    }
    QDialog::keyPressEvent(event);
}

void TFrm_PC_UpdateVer::closeEvent(QCloseEvent* event) {
    if (Downloading()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrm_PC_UpdateVer::reject() {
    // Esc arrives here from QDialog::keyPressEvent without a close event, and QDialog::closeEvent
    // calls reject() as well, so this path needs its own guard.
    if (!Downloading()) QDialog::reject();
}

// --- Check -----------------------------------------------------------------------------

void TFrm_PC_UpdateVer::StartCheck() {
    if (checks_) {
        StartServiceCheck();
        return;
    }
    if (services_.values.webAddress.trimmed().isEmpty()) {
        // Without the maker's address there is nothing to ask.
        ShowResult(UpdateCheck::Status::NoResult, {});
        // Comes after ShowResult, which has just written the network error text into the same
        // label.
        LB_Msg->setText(QStringLiteral("    未设置官方网站地址，无法检测新版本！"));
        return;
    }
    // The job may outlive the dialog, so it holds a QPointer, which turns null on destruction,
    // instead of this.
    const QPointer<TFrm_PC_UpdateVer> self(this);
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const QString address = services_.values.updateInfoAddress;
    jobs_.start([self, &services, &handOver, address] {
        handOver.Run([&] {
            if (self) services.wait.ShowWait(true, QStringLiteral("正在检测新版本，请稍候......"), self);
        });
        UpdateInfo info;
        const UpdateCheck::Status status = UpdateCheck::CheckUpdateVersion(address, UpdateCheck::kUpdateReleaseNumber,
                                                                           services.setup, services.log, &info);
        // The closure uses status and info of the job by reference, so it has to finish before the
        // job's function returns.
        handOver.Run([&] {
            if (!self) return;
            services.wait.ShowWait(false, QString(), self);
            self->ShowResult(status, info);
        });
    });
}

QString TFrm_PC_UpdateVer::CurrentVersionText() const {
    return QStringLiteral("当前版本：V") + services_.values.VersionText() + QStringLiteral("(Build") +
           QString::number(services_.values.buildNumber) + u')';
}

void TFrm_PC_UpdateVer::ShowResult(UpdateCheck::Status status, const UpdateInfo& info) {
    // Kept for BitBtn1Click, which picks download or check by it.
    status_ = status;
    LB_OldVer->setText(CurrentVersionText());
    if (status == UpdateCheck::Status::NoResult) {
        LB_NewVer->setText(QStringLiteral("最新版本：未知"));
        LB_Title->setText(QString::number(services_.values.buildNumber) + QStringLiteral("升级内容："));
        ShowNotes(QStringLiteral("未知"));
        LB_Msg->setText(QStringLiteral("    网络错误或更新文件不存在！"));
        BitBtn1->setText(QStringLiteral("立即检测(&U)"));
        BitBtn1->setEnabled(true);
        return;
    }
    LB_NewVer->setText(QStringLiteral("最新版本：V") + services_.values.VersionText() + QStringLiteral("(Build") +
                       info.title + u')');
    LB_Title->setText(info.title + QStringLiteral("升级内容："));
    ShowNotes(info.content);
    const bool newer = status == UpdateCheck::Status::Newer;
    LB_Msg->setText(newer ? QStringLiteral("    发现新版本，请您及时升级......")
                          : QStringLiteral("    当前已经是最新版本！"));
    // When the program is up to date the button stays disabled; only NoResult leaves it enabled
    // for another check.
    BitBtn1->setEnabled(newer);
    BitBtn1->setText(QStringLiteral("立即升级(&U)"));
}

// --- Download --------------------------------------------------------------------------

void TFrm_PC_UpdateVer::StartDownload() {
    // Taken before the job starts, so the speed shown is an average that includes the time to
    // connect.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    // Cleared before the job starts: left true, the job's cancelled() would hold at once and the
    // download would end before it began.
    services_.values.updateFlag = false;
    // Only what this download verifies is ever started.
    services_.values.verifiedUpgrader.Clear();
    const QPointer<TFrm_PC_UpdateVer> self(this);
    UiServices& services = services_;
    GuiHandOver& handOver = jobs_.handOver;
    const std::function<void()> closeProgram = closeProgram_;
    const UpgraderSource source{services_.values.updateDownloadAddress, services_.values.updateProgramPath,
                                UpdateCheck::kUpdateReleaseNumber};
    jobs_.start([self, &services, &handOver, closeProgram, source, started] {
        handOver.Run([&] {
            if (self) self->ShowDownloadStart();
        });
        // Cancelled by the user, or the program exits (its hand-over is closed).
        const auto cancelled = [&] { return services.values.updateFlag.load() || handOver.IsClosed(); };
        qint64 lastShown = 0;
        const auto progress = [&](qint64 length, qint64 count) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Reports closer than the interval are dropped, except one with count at length, so
            // the gauge can reach its end. With reports at 1000, 1030 and 1060 ms the second is
            // skipped. lastShown starts at 0, which lets the first one through.
            if (count < length && now - lastShown < kProgressIntervalMs) return true;
            lastShown = now;
            handOver.Run([&] {
                // The flag is tested again here because the user may have cancelled between the
                // report and this call.
                if (self && !services.values.updateFlag) self->ShowDownloadProgress(length, count, now - started);
            });
            // Progress never stops the download; that is left to cancelled.
            return true;
        };
        VerifiedProgram verified;
        const QString outcome =
            UpgraderDownload::Run(source, services.setup, services.log, cancelled, progress, &verified);
        // A download the user or the exit cancelled is nobody's news.
        if (services.notices && !cancelled()) services.notices->UpdateEnded(outcome);
        handOver.Run([&] {
            // Once cancelled, the dialog is gone or going: nothing more is shown.
            if (!self || services.values.updateFlag) return;
            // Stored before ShowDownloadEnd, which closes the dialog, and before closeProgram,
            // since the program's exit starts what is stored here.
            if (outcome.isEmpty()) services.values.verifiedUpgrader.Set(verified);
            self->ShowDownloadEnd(outcome);
            if (outcome.isEmpty() && self) closeProgram();
        });
    });
}

void TFrm_PC_UpdateVer::ShowDownloadStart() {
    LB_Progress->clear();
    LB_Progress->show();
    // A provisional range until the first progress report sets the real one.
    PB_Progress->setRange(0, 100);
    PB_Progress->setValue(0);
    PB_Progress->show();
    BitBtn1->setEnabled(false);
    BitBtn1->setText(QStringLiteral("正在下载(&U)"));
}

void TFrm_PC_UpdateVer::ShowDownloadProgress(qint64 length, qint64 count, qint64 elapsedMs) {
    const qint64 totalK = std::max<qint64>(length, 0) / 1024;
    const qint64 doneK = count / 1024;
    // Average since the start, guarded against division by zero. 2621440 of 10485760 bytes after
    // 2000 ms read "1280K/s[2560K/10240K]".
    const qint64 speed = elapsedMs > 0 ? doneK * 1000 / elapsedMs : 0;
    LB_Progress->setText(QStringLiteral("%1K/s[%2K/%3K]").arg(speed).arg(doneK).arg(totalK));
    // The gauge takes an int: very large files are shown in KiB.
    const int scale = length > std::numeric_limits<int>::max() ? 1024 : 1;
    // Range and value must share one scale: 3 GiB exceeds an int and becomes a range of 3145728. A
    // length of 0 or less gives the range 0 to 0, which Qt shows as a busy indicator.
    PB_Progress->setRange(0, static_cast<int>(std::max<qint64>(length, 0) / scale));
    PB_Progress->setValue(static_cast<int>(count / scale));
}

void TFrm_PC_UpdateVer::ShowDownloadEnd(const QString& outcome) {
    LB_Progress->clear();
    LB_Progress->hide();
    PB_Progress->hide();
    BitBtn1->setText(QStringLiteral("开始升级(&U)"));
    if (outcome.isEmpty()) {
        // The program closes for the upgrade; the exit starts the upgrader.
        closeForUpgrade_ = true;
        // Passes closeEvent only because closeForUpgrade_ was set just before; updateFlag is still
        // false here.
        close();
        return;
    }
    const QPointer<TFrm_PC_UpdateVer> self(this);
    // The flag is still false while the message shows, so the dialog can't be closed with Alt+F4
    // or Esc meanwhile. It may be gone on return all the same, hence the test of self.
    services_.info.ShowInfo(outcome);
    if (!self) return;
    BitBtn1->setEnabled(true);
    BitBtn1->setText(QStringLiteral("立即升级(&U)"));
    // The failed download is over: the dialog may be closed again.
    services_.values.updateFlag = true;
}

// --- Links -----------------------------------------------------------------------------

void TFrm_PC_UpdateVer::LB_CopyRight_SClick() { services_.info.ShowInfo(services_.values.copyrightLine); }

void TFrm_PC_UpdateVer::LB_OfficialURLClick() { WebLinks::OpenWebSite(services_); }

void TFrm_PC_UpdateVer::LB_ContentLinkClick(const QUrl& url) { services_.shell.Open(url); }
