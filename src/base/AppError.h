#pragma once

#include <QString>

#include <exception>
#include <string>

// The one error type the program throws: a message text as the user or the error log
// will see it.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The message of the error a step raises itself to abandon its work (a stop of the service,
// a check that failed): callers tell it from a real failure by this text.
inline const QString kStopMarker = QStringLiteral("自定义异常处理");

// Message text of any caught error, for error records and result texts.
inline QString ErrorText(const std::exception& e) {
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->Message();
    return QString::fromLocal8Bit(e.what());
}
