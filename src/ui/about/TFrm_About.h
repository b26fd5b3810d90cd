#pragma once

#include <QDialog>

class ClickLabel;
class QGridLayout;
class QLabel;
struct UiServices;

// The About box ("关于我们"): the header picture, the copyright line, the version, the
// contact telephone, the QQ number and the web site. Clicking the QQ number or the web link
// copies its text to the clipboard and opens it. Escape closes the box.
class TFrm_About : public QDialog {
public:
    TFrm_About(UiServices& services, QWidget* owner);

    QLabel* CopyrightLabel() const { return LB_Copyright; }
    QLabel* VersionLabel() const { return LB_Ver; }
    ClickLabel* QqLink() const { return LB_QQ; }
    ClickLabel* WebLink() const { return LB_Web; }

    void LB_QQClick();
    void LB_WebClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupRows(QGridLayout* grid);
    QLabel* RowCaption(const QString& text);

    UiServices& services_;
    QLabel* LB_Copyright = nullptr;
    QLabel* LB_Ver = nullptr;
    QLabel* LB_Phone = nullptr;
    ClickLabel* LB_QQ = nullptr;
    ClickLabel* LB_Web = nullptr;
};
