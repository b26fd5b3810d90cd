/*
 * Serves the windows of the channel with one accepting thread and a reader and a writer thread per
 * window. The reader cuts frames out of the connection, attaches the window on its hello and runs
 * its requests; whatever goes back, answers and broadcast events alike, passes through the
 * window's queue to its writer. all_ holds the windows whose threads still have to be joined,
 * attached_ just those that receive events, each list under its own mutex. A window leaves
 * attached_ when its reader ends, and all_ at a later accept or in Stop.
 */
#include "channel/ChannelServer.h"

#include <atomic>
#include <condition_variable>
#include <deque>

#include "base/AppError.h"
#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "channel/ServiceRequests.h"

// State shared by a window's reader, its writer and the threads that broadcast; `mutex` guards the
// queue and the three plain flags. Both threads hold a shared_ptr to it, so it outlives its place
// in either list.
struct ChannelServer::Window {
    Window(int number, std::unique_ptr<platform::ChannelConnection> connection)
        : number(number), connection(std::move(connection)) {}

    // False when the window is closed or has just been closed for falling behind. A frame
    // longer than any window takes is left out: sent, it would cut the window off, and the
    // catch-up after its return would do it again.
    bool Push(const QByteArray& frame, bool last = false) {
        // The limit applies to the body, so the four length bytes are taken off. The skipped frame
        // still returns true, since the window itself remains usable.
        if (frame.size() - 4 > kMaxFrameBytes) return true;
        std::lock_guard lock(mutex);
        if (closed || ending) return false;
        // With 4000 frames waiting, the next one closes the window instead of making the sender
        // wait.
        if (static_cast<int>(queue.size()) >= kMaxQueuedFrames) {
            closed = true;
            fellBehind = true;
            ready.notify_all();
            connection->Close();
            return false;
        }
        queue.push_back(frame);
        // From here on Push turns every frame away, so nothing can follow a refusal.
        ending = last;
        ready.notify_all();
        return true;
    }

    void Shut() {
        std::lock_guard lock(mutex);
        closed = true;
        ready.notify_all();
        connection->Close();
    }

    // Writes the queue until the window is closed, or until the last frame is out.
    void WriteLoop() {
        for (;;) {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return closed || !queue.empty(); });
            // Closing wins over queued frames: what is still waiting is dropped.
            if (closed) break;
            const QByteArray frame = queue.front();
            queue.pop_front();
            // Decided under the lock: once `ending` is set no frame can be added, so an empty
            // queue means the frame just taken is the last.
            const bool endNow = ending && queue.empty();
            // Written without the lock, so a slow peer holds up its writer but not a thread in
            // Push. Shut below also needs the mutex free.
            lock.unlock();
            if (!connection->Write(frame.constData(), static_cast<std::size_t>(frame.size())) || endNow) {
                Shut();
                break;
            }
        }
        writerDone = true;
    }

    const int number;
    std::unique_ptr<platform::ChannelConnection> connection;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<QByteArray> queue;
    bool closed = false;
    bool ending = false;  // the queue's last frame closes the connection
    bool fellBehind = false;
    std::thread reader;
    std::thread writer;
    std::atomic<bool> readerDone{false};
    std::atomic<bool> writerDone{false};
};

ChannelServer::ChannelServer(std::unique_ptr<platform::ChannelListener> listener, ServiceRequests& requests,
                             std::function<void(const QString&)> log)
    : listener_(std::move(listener)),
      requests_(requests),
      log_(std::move(log)),
      sink_([this](const QJsonObject& event) { Broadcast(event); }) {
    // Started in the body, when the members that the thread uses are already constructed.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

ChannelServer::~ChannelServer() { Stop(); }

int ChannelServer::AttachedWindows() const {
    std::lock_guard lock(windowsMutex_);
    return static_cast<int>(attached_.size());
}

void ChannelServer::Stop() {
    {
        std::lock_guard lock(allMutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    // The accepting thread is joined before all_ is emptied, so no window can be added after the
    // swap. The join relies on Accept returning null once the listener is stopped.
    listener_->Stop();
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<std::shared_ptr<Window>> windows;
    {
        std::lock_guard lock(allMutex_);
        windows.swap(all_);
    }
    // Every window is shut before the first join, so they wind down side by side.
    for (const auto& window : windows) window->Shut();
    for (const auto& window : windows) {
        if (window->reader.joinable()) window->reader.join();
        if (window->writer.joinable()) window->writer.join();
    }
}

void ChannelServer::AcceptLoop() {
    while (auto connection = listener_->Accept()) {
        std::lock_guard lock(allMutex_);
        ReapFinished();
        auto window = std::make_shared<Window>(nextNumber_++, std::move(connection));
        window->writer = std::thread([window] { window->WriteLoop(); });
        window->reader = std::thread([this, window] { Read(window); });
        all_.push_back(window);
    }
}

// Call with allMutex_ held. Both flags must be set before joining, or the accepting thread would
// wait here for a window that is still in use.
void ChannelServer::ReapFinished() {
    for (auto it = all_.begin(); it != all_.end();) {
        if ((*it)->readerDone && (*it)->writerDone) {
            (*it)->reader.join();
            (*it)->writer.join();
            it = all_.erase(it);
        } else {
            ++it;
        }
    }
}

void ChannelServer::Read(const std::shared_ptr<Window>& window) {
    FrameReader frames;
    bool attached = false;
    char buffer[16384];
    bool goOn = true;
    while (goOn) {
        const long got = window->connection->Read(buffer, sizeof(buffer));
        if (got <= 0) break;
        frames.Append(buffer, got);
        QJsonObject message;
        QString error;
        FrameReader::Result result;
        // One read may bring several frames or just part of one, so the reader is drained before
        // more bytes are fetched.
        while (goOn && (result = frames.Next(message, error)) == FrameReader::Result::Frame)
            goOn = Receive(window, message, attached);
        if (goOn && result == FrameReader::Result::Broken) {
            log_(QStringLiteral("窗口%1的连接已关闭：%2").arg(window->number).arg(error));
            window->Push(EncodeFrame(RefusedMessage(error)), true);
            goOn = false;
        }
    }
    if (attached) Detach(window);
    bool fellBehind = false;
    {
        std::lock_guard lock(window->mutex);
        fellBehind = window->fellBehind;
        // A refusal still being written ends the connection by itself.
        if (!window->ending) {
            window->closed = true;
            window->ready.notify_all();
            window->connection->Close();
        }
    }
    if (fellBehind) log_(QStringLiteral("窗口%1跟不上服务的消息，已断开，它可重新连接").arg(window->number));
    window->readerDone = true;
}

bool ChannelServer::Receive(const std::shared_ptr<Window>& window, const QJsonObject& message, bool& attached) {
    const QString kind = message.value(QStringLiteral("kind")).toString();
    // A message without a version counts as -1 and is refused as a mismatch.
    const int version = message.value(QStringLiteral("v")).toInt(-1);
    // Returns false in each case, which makes Read stop after the refusal is queued.
    auto refuse = [&](const QString& text) {
        log_(QStringLiteral("窗口%1被拒绝：%2").arg(window->number).arg(text));
        window->Push(EncodeFrame(RefusedMessage(text)), true);
        return false;
    };
    if (version != kChannelProtocolVersion) return refuse(VersionRefusalText(version));
    if (!attached) {
        if (kind != ChannelKind::kHello) return refuse(QStringLiteral("连接须以问候开始，收到了：%1").arg(kind));
        Attach(window);
        attached = true;
        return true;
    }
    // Once attached only requests are accepted; a second hello ends up here and is refused.
    if (kind != ChannelKind::kRequest) return refuse(QStringLiteral("服务不认识此消息：%1").arg(kind));
    const qint64 id = message.value(QStringLiteral("id")).toInteger();
    const QString name = message.value(QStringLiteral("name")).toString();
    ChannelAnswer answer;
    // Runs on the window's reader thread, so its requests are handled one after another. A caught
    // exception becomes an answer that is not ok, and the connection stays open.
    try {
        answer = requests_.Handle(name, message);
    } catch (const AppError& e) {
        answer = {false, e.Message(), {}};
    } catch (const std::exception& e) {
        answer = {false, QString::fromLocal8Bit(e.what()), {}};
    }
    window->Push(EncodeFrame(AnswerMessage(id, answer)));
    return true;
}

void ChannelServer::Attach(const std::shared_ptr<Window>& window) {
    // The sink's lock is held throughout, so no sink event falls between the replay and joining
    // the list. The window joins last, so a SendEvent broadcast cannot overtake the welcome. At
    // most 1 + 200 + 5 = 206 frames are queued here, well below the 4000 allowed.
    sink_.Replay([&](const QList<QJsonObject>& events) {
        window->Push(EncodeFrame(ChannelMessage(ChannelKind::kWelcome)));
        for (const QJsonObject& event : events) window->Push(EncodeFrame(event));
        std::lock_guard lock(windowsMutex_);
        attached_.push_back(window);
    });
    log_(QStringLiteral("窗口%1已连接").arg(window->number));
}

void ChannelServer::Detach(const std::shared_ptr<Window>& window) {
    {
        std::lock_guard lock(windowsMutex_);
        attached_.remove(window);
    }
    log_(QStringLiteral("窗口%1已断开").arg(window->number));
}

void ChannelServer::Broadcast(const QJsonObject& event) {
    const QByteArray frame = EncodeFrame(event);
    std::lock_guard lock(windowsMutex_);
    // A closed window just turns the frame away; it stays listed until its reader calls Detach.
    for (const auto& window : attached_) window->Push(frame);
}
