// The program's window as it opens where the service is installed: started beside the installed
// program, it attaches to the running service over its channel, waits until the transfer list
// holds the wanted number of entries, saves a picture of the window and ends.
//
//   attached_window_shot <picture.png> <entries> <seconds>
//
// Exit code 0 when the entries arrived and the picture was saved; 1 when the time ran out
// (the status panel's text is printed, e.g. a refusal or "service not running"); 2 on bad use.
// Every change of the status panel and every message box text is printed on standard output.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "app/ProgramFolder.h"
#include "app/ProgramStart.h"
#include "base/InfoBox.h"
#include "platform/local_channel.h"
#include "platform/service_places.h"
#include "ui/kit/DesktopServices.h"
#include "ui/main/MainStatusBar.h"
#include "ui/main/TFrm_Main.h"
#include "ui/main/TransferListModel.h"
#include "ui/main/TransferListView.h"

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

// Nobody answers a box here: its text is printed instead.
class PrintedInfo final : public InfoBox {
public:
    void ShowInfo(const QString& text) override { Out() << "info: " << text << Qt::endl; }
    bool AskYesNo(const QString& text) override {
        Out() << "question (answered no): " << text << Qt::endl;
        return false;
    }
};

constexpr int kStatusPanel = 3;

// Looks at the window until its list holds `wanted` entries or the time is over.
class Watcher {
public:
    Watcher(QString picture, int wanted, int seconds)
        : picture_(std::move(picture)), wanted_(wanted), deadline_(seconds * 1000) {}

    void Watch(TFrm_Main& window) {
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [this, &window] { Look(window); });
        timer->start(200);
    }

    int Result() const { return result_; }

private:
    void Look(TFrm_Main& window) {
        const QString status = window.Status()->PanelText(kStatusPanel);
        if (status != lastStatus_) Out() << "status: " << status << Qt::endl;
        lastStatus_ = status;
        const int entries = static_cast<int>(window.TransferList()->Model()->Entries().size());
        if (entries >= wanted_) {
            // The last entry drawn before the picture is taken.
            QApplication::processEvents();
            const bool saved = window.grab().save(picture_, "PNG");
            for (const ListEntry& e : window.TransferList()->Model()->Entries())
                Out() << "entry: " << e.status << ' ' << e.category << ' ' << e.fileName << ' ' << e.text << Qt::endl;
            Out() << "attached: " << entries << " entries; picture " << (saved ? "saved in " : "NOT saved in ")
                  << picture_ << Qt::endl;
            Finish(saved ? 0 : 1);
        } else if (deadline_.hasExpired()) {
            Out() << "timed out with " << entries << " entries; status: " << status << Qt::endl;
            Finish(1);
        }
    }

    void Finish(int result) {
        if (result_ >= 0) return;
        result_ = result;
        QCoreApplication::exit(0);
    }

    QString picture_;
    int wanted_;
    QDeadlineTimer deadline_;
    QString lastStatus_;
    int result_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool wantedOk = false;
    bool secondsOk = false;
    const int wanted = arguments.value(2).toInt(&wantedOk);
    const int seconds = arguments.value(3).toInt(&secondsOk);
    if (arguments.size() != 4 || !wantedOk || !secondsOk) {
        std::fputs("usage: attached_window_shot <picture.png> <entries> <seconds>\n", stderr);
        return 2;
    }
    Watcher watcher(arguments.at(1), wanted, seconds);
    DesktopShell shell;
    SystemClipboard clipboard;
    PrintedInfo info;
    ProgramEnvironment environment{ProgramFolderFor(QCoreApplication::applicationDirPath()), info, shell, clipboard};
    environment.serviceChannel = platform::ChannelAddress(platform::ServiceRuntimeFolder());
    environment.mainWindowCreated = [&watcher](TFrm_Main& window) { watcher.Watch(window); };
    RunProgram(app, environment);
    return watcher.Result() < 0 ? 1 : watcher.Result();
}
