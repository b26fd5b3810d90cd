#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>

#include "base/AppError.h"

// Runs f on the thread of `context` and returns its result; a caller on another thread waits
// until it has run (Qt::BlockingQueuedConnection), a caller on that thread runs it at once.
// An exception thrown by f reaches the caller. The context must outlive the call.
template <typename F>
auto RunOnThreadOf(QObject* context, F&& f) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread()) return f();
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    f();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    result.emplace(f());
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error) std::rethrow_exception(error);
        if (!result) throw AppError(QStringLiteral("窗口已关闭"));
        return std::move(*result);
    }
}
