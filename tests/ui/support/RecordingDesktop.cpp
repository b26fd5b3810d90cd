/*
 * Appends each request to a list first, then runs any callback, which therefore already finds the
 * new entry.
 */
#include "ui/support/RecordingDesktop.h"

void RecordingInfoBox::ShowInfo(const QString& text) {
    infos.append(text);
    if (onInfo) onInfo(text);
}

bool RecordingInfoBox::AskYesNo(const QString& text) {
    questions.append(text);
    if (onQuestion) onQuestion(text);
    return answer;
}

bool RecordingShell::Open(const QUrl& url) {
    opened.append(url);
    return true;
}
