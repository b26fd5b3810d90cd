#include "support/ChannelPeers.h"

#include <QFile>
#include <QJsonDocument>

#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"

ChannelPlace::ChannelPlace() : address_(platform::ChannelAddress(dir_.path().toStdString())) {
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
}

RawWindow::RawWindow(const std::string& address) : connection_(platform::ConnectToChannel(address, {}, error_)) {
    if (connection_) reader_ = std::thread([this] { ReadLoop(); });
}

RawWindow::~RawWindow() {
    if (connection_) connection_->Close();
    if (reader_.joinable()) reader_.join();
}

void RawWindow::SendBytes(const QByteArray& bytes) {
    if (connection_) connection_->Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void RawWindow::Send(const QJsonObject& message) { SendBytes(EncodeFrame(message)); }

void RawWindow::SendHello() { Send(ChannelMessage(ChannelKind::kHello)); }

void RawWindow::ReadLoop() {
    FrameReader frames;
    char buffer[16384];
    for (;;) {
        const long got = connection_->Read(buffer, sizeof(buffer));
        if (got <= 0) break;
        frames.Append(buffer, got);
        QJsonObject message;
        QString error;
        while (frames.Next(message, error) == FrameReader::Result::Frame) {
            std::string text = QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(text));
            changed_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::optional<QJsonObject> RawWindow::Next(int timeoutMs) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !messages_.empty() || closed_; });
    if (messages_.empty()) return std::nullopt;
    const std::string text = std::move(messages_.front());
    messages_.pop_front();
    lock.unlock();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::optional<QJsonObject> RawWindow::NextOfKind(const QString& kind, int timeoutMs) {
    for (;;) {
        std::optional<QJsonObject> message = Next(timeoutMs);
        if (!message || message->value(QStringLiteral("kind")).toString() == kind) return message;
    }
}

bool RawWindow::WaitClosed(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return closed_; });
}

ChannelAnswer RecordingRequests::Handle(const QString& name, const QJsonObject& fields) {
    std::lock_guard lock(mutex_);
    received_.append({name, fields});
    return answer;
}

QList<std::pair<QString, QJsonObject>> RecordingRequests::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool WaitUntilTrue(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::function<void(ChannelState, const QString&)> ClientStates::Listener() {
    return [this](ChannelState state, const QString& text) {
        std::lock_guard lock(mutex_);
        states_.append({state, text});
    };
}

QList<std::pair<ChannelState, QString>> ClientStates::All() const {
    std::lock_guard lock(mutex_);
    return states_;
}

int ClientStates::Count(ChannelState state) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& entry : states_) count += entry.first == state ? 1 : 0;
    return count;
}

bool ClientStates::WaitForCount(ChannelState state, int count, int timeoutMs) const {
    return WaitUntilTrue([&] { return Count(state) >= count; }, timeoutMs);
}
