#pragma once

#include "base/InfoBox.h"
#include "ui/kit/ShellOpener.h"

class QWidget;

// The system's own shell open, clipboard and message boxes.
class DesktopShell final : public ShellOpener {
public:
    bool Open(const QUrl& url) override;
};

class SystemClipboard final : public ClipboardWriter {
public:
    void SetText(const QString& text) override;
};

// Modal boxes owned by the application's active window: information boxes titled "提示"
// with the information icon and one OK button, questions titled "询问" with Yes and No.
class MessageBoxInfo final : public InfoBox {
public:
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;
};
