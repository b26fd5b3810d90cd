#include "stores/SharedToken.h"

SharedToken::SharedToken(CopySection copySection, TokenOf tokenOf)
    : copySection_(std::move(copySection)), tokenOf_(std::move(tokenOf)) {}

void SharedToken::Open(ServiceSettings& row) {
    row_ = &row;
    renewalsSeen_.clear();
}

void SharedToken::Close() {
    row_ = nullptr;
    renewalsSeen_.clear();
}

// The other stores of the row write their own sections meanwhile: only what no store writes
// and this store's section are read.
void SharedToken::StartLane(ServiceSettings& lane) {
    const std::lock_guard lock(mutex_);
    lane.M_flag0 = row_->M_flag0;
    lane.M_flag1 = row_->M_flag1;
    lane.Bak_path = row_->Bak_path;
    lane.Restore_path = row_->Restore_path;
    lane.T_bandwidth_limit = row_->T_bandwidth_limit;
    Take(lane);
}

void SharedToken::Take(ServiceSettings& lane) {
    copySection_(*row_, lane);
    renewalsSeen_[&lane] = renewals_;
}

void SharedToken::Give(ServiceSettings& lane) {
    copySection_(lane, *row_);
    renewalsSeen_[&lane] = renewals_;
}

void SharedToken::Alone(ServiceSettings& lane, const std::function<void()>& step) {
    if (!IsOpen()) return step();
    const std::lock_guard lock(mutex_);
    Take(lane);
    const QString before = tokenOf_(lane);
    step();
    if (tokenOf_(lane) != before) ++renewals_;
    Give(lane);
}

bool SharedToken::RenewOrTake(ServiceSettings& lane, const std::function<void()>& renew) {
    if (!IsOpen()) {
        renew();
        return true;
    }
    const std::lock_guard lock(mutex_);
    if (renewalsSeen_.value(&lane) != renewals_) {
        Take(lane);
        return false;
    }
    renew();
    ++renewals_;
    Give(lane);
    return true;
}
