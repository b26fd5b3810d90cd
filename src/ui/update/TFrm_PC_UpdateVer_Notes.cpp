// The release notes: links made clickable, headings in bold.
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "ui/update/TFrm_PC_UpdateVer.h"

namespace {

// Escaped text with its web addresses as links and its line breaks kept.
QString NotesHtml(const QString& content) {
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"']+)"));
    QString html;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : address.globalMatch(content)) {
        html += content.mid(at, match.capturedStart() - at).toHtmlEscaped();
        const QString link = match.captured().toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
        at = match.capturedEnd();
    }
    html += content.mid(at).toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<html><body style=\"white-space:pre-wrap\">") + html + QStringLiteral("</body></html>");
}

// Makes `length` characters bold where `text` is first found (whole word, letter case kept).
void BoldFirst(QTextDocument& notes, const QString& text, int length) {
    const QTextCursor found = notes.find(text, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
    if (found.isNull()) return;
    QTextCursor bold(&notes);
    bold.setPosition(found.selectionStart());
    bold.setPosition(found.selectionStart() + std::min<int>(length, static_cast<int>(text.size())),
                     QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
}

}  // namespace

void TFrm_PC_UpdateVer::EmphasiseNotes(QTextDocument& notes) {
    const QStringList headings{QStringLiteral("增加："), QStringLiteral("优化："), QStringLiteral("修正：")};
    for (QTextBlock block = notes.begin(); block.isValid(); block = block.next()) {
        // A block may hold several lines (<br>): each line counts on its own.
        for (const QString& line : block.text().split(QChar::LineSeparator)) {
            if (headings.contains(line)) {
                BoldFirst(notes, line, 3);
            } else if (line == QStringLiteral("未知")) {
                BoldFirst(notes, line, 2);
            } else if (line.contains(QStringLiteral("正式版发布！"))) {
                BoldFirst(notes, line, 14);
            }
        }
    }
}

void TFrm_PC_UpdateVer::ShowNotes(const QString& content) {
    LB_Content->setHtml(NotesHtml(content));
    EmphasiseNotes(*LB_Content->document());
    LB_Content->moveCursor(QTextCursor::Start);
}
