#pragma once

#include <QString>

// Modal messages of the program: information boxes titled "提示" and yes/no questions
// titled "询问". The program shows them with widgets; tests record them.
class InfoBox {
public:
    virtual ~InfoBox() = default;
    virtual void ShowInfo(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
};
