#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// The storage dialog's tab "传输限速": the bandwidth timetable's text and, beside it, the
// week it makes in plain words (or why the text does not parse), kept up to date while the
// user types.
class BandwidthTab : public QWidget {
public:
    explicit BandwidthTab(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;
    // Why the text cannot be saved; empty when it parses.
    QString Problem() const;

    QLineEdit* Edit() const { return Edit_Bandwidth; }
    QString PreviewText() const;

private:
    void ShowPreview();

    QLineEdit* Edit_Bandwidth = nullptr;
    QLabel* LB_BandwidthPreview = nullptr;
};
