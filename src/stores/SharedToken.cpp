#include "stores/SharedToken.h"

SharedToken::SharedToken(CopySection copySection, TokenOf tokenOf)
    : copySection_(std::move(copySection)), tokenOf_(std::move(tokenOf)) {}

void SharedToken::Open(ServiceSettings& row) { row_ = &row; }

void SharedToken::Close() { row_ = nullptr; }

// The other stores of the row write their own sections meanwhile: only what no store writes
// and this store's section are read.
ServiceSettings SharedToken::LaneSettings() const {
    const std::lock_guard lock(mutex_);
    ServiceSettings lane;
    lane.M_flag0 = row_->M_flag0;
    lane.M_flag1 = row_->M_flag1;
    lane.Bak_path = row_->Bak_path;
    lane.Restore_path = row_->Restore_path;
    lane.T_bandwidth_limit = row_->T_bandwidth_limit;
    copySection_(*row_, lane);
    return lane;
}

void SharedToken::Alone(ServiceSettings& lane, const std::function<void()>& step) {
    if (!IsOpen()) return step();
    const std::lock_guard lock(mutex_);
    copySection_(*row_, lane);
    step();
    copySection_(lane, *row_);
}

bool SharedToken::RenewOrTake(ServiceSettings& lane, const std::function<void()>& renew) {
    if (!IsOpen()) {
        renew();
        return true;
    }
    const std::lock_guard lock(mutex_);
    const QString refused = tokenOf_(lane);
    copySection_(*row_, lane);
    if (tokenOf_(lane) != refused) return false;
    renew();
    copySection_(lane, *row_);
    return true;
}
