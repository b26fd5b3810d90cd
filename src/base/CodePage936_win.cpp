/*
 * Converts between QString and code page 936 through the Windows API, in two calls each way: one
 * without a buffer for the size, one to fill a buffer of that size. Encode gives nothing rather
 * than a substitute, while Decode falls back to some text.
 */
#include "base/CodePage936.h"

#include <windows.h>

namespace CodePage936 {

namespace {

constexpr UINT kCodePage = 936;

const wchar_t* Wide(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

}  // namespace

// No best-fit mapping ("é" as "e") and a default character that is reported: either would
// otherwise give a name of another file.
std::optional<QByteArray> Encode(const QString& text) {
    // The API reports a length of 0 as a failure, which would turn an empty text into nullopt.
    if (text.isEmpty()) return QByteArray();
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, Wide(text), int(text.size()), nullptr, 0,
                                           nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, Wide(text), int(text.size()), bytes.data(), size, nullptr,
                          &usedDefault);
    if (usedDefault) return std::nullopt;
    return bytes;
}

QString Decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QString();
    const int size = ::MultiByteToWideChar(kCodePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    // Should the conversion fail, each byte becomes one Latin-1 character, so the name is still
    // visible.
    if (size <= 0) return QString::fromLatin1(bytes);
    QString text(size, Qt::Uninitialized);
    ::MultiByteToWideChar(kCodePage, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(text.data()),
                          size);
    return text;
}

}  // namespace CodePage936
