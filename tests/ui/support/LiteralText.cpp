#include "ui/support/LiteralText.h"

bool ShownLiterally(QLabel& label) {
    const Qt::TextFormat format = label.textFormat();
    const QSize shown = label.sizeHint();
    label.setTextFormat(Qt::PlainText);
    const QSize literal = label.sizeHint();
    label.setTextFormat(format);
    return shown == literal;
}
