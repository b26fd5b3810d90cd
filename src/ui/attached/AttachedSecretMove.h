#pragma once

#include <atomic>
#include <thread>

class ChannelClient;
class UiSink;

// A window of the system's service, at its first attachment, moves the secrets its user saved
// in the user's own scope (before the service was installed) into the service's scope: it asks
// the service which protected values the service cannot open, opens those it can with the
// user's scope and sends the clear values back in one request. What is still to be typed
// again is told to the user once, in one box. On a thread of its own: the client's thread
// that reports the attachment must go on reading the answers.
class AttachedSecretMove {
public:
    static constexpr int kRequestBoundMs = 10000;

    AttachedSecretMove(ChannelClient& client, UiSink& window) : client_(client), window_(window) {}
    ~AttachedSecretMove();
    AttachedSecretMove(const AttachedSecretMove&) = delete;
    AttachedSecretMove& operator=(const AttachedSecretMove&) = delete;

    // Starts the move unless one runs or a service has already answered it (a service that
    // was not ready yet is asked again at the next attachment).
    void Begin();

private:
    void Run();

    ChannelClient& client_;
    UiSink& window_;
    std::atomic<bool> running_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};
