#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "base/InfoBox.h"
#include "ui/kit/ShellOpener.h"

// Stand-ins for the message boxes, the shell and the clipboard: they record what the windows
// ask for and never block or open anything.
class RecordingInfoBox final : public InfoBox {
public:
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    bool answer = true;  // what AskYesNo returns
    QStringList infos;
    QStringList questions;
    std::function<void(const QString&)> onInfo;  // called after an information box is recorded
    // Called while a question is open (a real box runs the event loop meanwhile).
    std::function<void(const QString&)> onQuestion;
};

class RecordingShell final : public ShellOpener {
public:
    bool Open(const QUrl& url) override;
    QList<QUrl> opened;
};

class RecordingClipboard final : public ClipboardWriter {
public:
    void SetText(const QString& text) override { texts.append(text); }
    QStringList texts;
};
