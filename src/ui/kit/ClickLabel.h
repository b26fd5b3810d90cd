#pragma once

#include <QLabel>

// A label that reports a left click, for the copyright and web links of the dialogs.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Blue underlined text with a hand cursor and the given hint.
    void MakeLink(const QString& hint);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
