/*
 * Connects the main window to the service over one channel client. Events from the client pass
 * through this object to the window, while switch requests and the dialogs' helper objects use the
 * same client in the other direction. Begin starts the client; Exit and the destructor stop it.
 */
#include "ui/main/AttachedLink.h"

#include "channel/ServiceRequests.h"
#include "ui/attached/AttachedDbLogins.h"
#include "ui/attached/AttachedResets.h"
#include "ui/attached/AttachedRestorer.h"
#include "ui/attached/AttachedStorage.h"
#include "ui/attached/AttachedVerifier.h"
#include "ui/main/ClockRefreshes.h"
#include "ui/update/UpdateChecks.h"

AttachedLink::AttachedLink(ChannelClient::Options options, UiSink& window,
                           std::function<void(std::function<void()>)> startJob)
    : window_(window),
      startJob_(std::move(startJob)),
      client_(std::move(options), *this, [this](ChannelState state, const QString& text) { Changed(state, text); }) {}

// Stopped while every member still exists, since the client's callback reaches window_ and
// secretMove_.
AttachedLink::~AttachedLink() { client_.Stop(); }

// Losing the channel changes only the status text: transfersOn_ keeps the value last told.
void AttachedLink::Changed(ChannelState state, const QString& text) {
    // Attached: the service's own panels follow at once.
    if (state != ChannelState::Attached) {
        window_.SetStatusPanel(text);
        return;
    }
    secretMove_.Begin();
}

void AttachedLink::SetServiceSwitch(const QString& caption, int imageIndex) {
    // Image 0 means the transfers are on, any other index off; this is what TransfersOn reports.
    transfersOn_ = imageIndex == 0;
    window_.SetServiceSwitch(caption, imageIndex);
}

void AttachedLink::RequestTransfers(bool on) {
    startJob_([this, on] {
        // Waits up to 10 s, hence on a job. Success shows nothing here, as the new caption arrives
        // through SetServiceSwitch.
        const ChannelAnswer answer =
            client_.Request(ServiceRequest::kSwitch, {{QStringLiteral("on"), on}}, kRequestBoundMs);
        try {
            if (!answer.ok) window_.ShowInfo(answer.text);
        } catch (...) {
            // The window is closing: nobody is left to tell.
        }
    });
}

std::shared_ptr<RowResets> AttachedLink::Resets() { return std::make_shared<AttachedResets>(client_); }

std::shared_ptr<BackupVerifier> AttachedLink::Verifier() { return std::make_shared<AttachedVerifier>(client_); }

std::shared_ptr<PictureRestorer> AttachedLink::Restorer() { return std::make_shared<AttachedRestorer>(client_); }

std::shared_ptr<StorageAccess> AttachedLink::Storage() { return std::make_shared<AttachedStorage>(client_); }

std::shared_ptr<DbLogins> AttachedLink::DatabaseLogins() { return std::make_shared<AttachedDbLogins>(client_); }

// The object keeps a reference to client_, so it must not be used after this link is destroyed.
std::shared_ptr<ClockRefreshes> AttachedLink::ClockRefresh() { return std::make_shared<AttachedClockRefresh>(client_); }

std::shared_ptr<UpdateChecks> AttachedLink::Updates() { return std::make_shared<AttachedUpdateCheck>(client_); }
