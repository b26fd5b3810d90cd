#include "ui/kit/DesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>

bool DesktopShell::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemClipboard::SetText(const QString& text) { QApplication::clipboard()->setText(text); }

// The texts of these boxes quote answers of servers and databases: shown as they are, never
// read as markup.
void MessageBoxInfo::ShowInfo(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxInfo::AskYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
