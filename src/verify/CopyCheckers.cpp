/*
 * Turns a store kind into the checker written for it and moves the context into that object; a
 * value outside the three cases gives a null pointer.
 */
#include "verify/CopyCheckers.h"

#include "stores/baidu/BaiduCopyChecker.h"
#include "stores/dingtalk/DingtalkCopyChecker.h"
#include "stores/ftp/FtpCopyChecker.h"

std::unique_ptr<CopyChecker> MakeCopyChecker(StoreKind kind, CheckerContext context) {
    switch (kind) {
        case StoreKind::Baidu:
            return std::make_unique<BaiduCopyChecker>(std::move(context));
        case StoreKind::Ftp:
            return std::make_unique<FtpCopyChecker>(std::move(context));
        case StoreKind::Dingtalk:
            return std::make_unique<DingtalkCopyChecker>(std::move(context));
    }
    return nullptr;
}
