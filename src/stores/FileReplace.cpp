#include "stores/FileReplace.h"

#include <filesystem>
#include <system_error>

#include "base/LocalFileError.h"

void PutFileInPlace(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw LocalFileError(QStringLiteral("无法写入文件%1：%2").arg(to, QString::fromLocal8Bit(error.message())));
}
