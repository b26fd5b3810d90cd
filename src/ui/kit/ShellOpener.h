#pragma once

#include <QString>
#include <QUrl>

// Opens a folder, file or web address with the system's default handler (the shell's "open"
// verb). The program uses the desktop; tests record the addresses instead.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // False when the system could not open it.
    virtual bool Open(const QUrl& url) = 0;
};

// The clipboard, as the About box copies its links.
class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    virtual void SetText(const QString& text) = 0;
};
