/*
 * Relays the interface's calls unchanged to the sink given at construction, on the caller's
 * thread, and keeps no state beyond that reference. A derived sink can drop or alter a call in its
 * override and reach the receiver through Target(), while the calls it leaves alone go straight
 * through. Because the result is itself a UiSink, such sinks can be stacked.
 */
#pragma once

#include "transfer/UiSink.h"

// Hands every call on to another sink; a sink that changes a few calls (a lane's, a store's
// among several) derives from it and overrides only those.
class ForwardingSink : public UiSink {
public:
    // The target is borrowed, not owned, so it must outlive this object.
    explicit ForwardingSink(UiSink& target) : target_(target) {}

    void AddListEntry(const ListEntry& entry) override { target_.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { target_.SetStoreCaption(caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override { target_.ProgressPanel(operation, fileCount); }
    void ShowPartProgress(const PartProgressView& view) override { target_.ShowPartProgress(view); }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        target_.SetStatusPanels(accountPanel, statusPanel);
    }
    void SetStatusPanel(const QString& statusPanel) override { target_.SetStatusPanel(statusPanel); }
    void SetServiceSwitch(const QString& caption, int imageIndex) override {
        target_.SetServiceSwitch(caption, imageIndex);
    }
    void ShowWait(const QString& text) override { target_.ShowWait(text); }
    void HideWait() override { target_.HideWait(); }
    void ShowInfo(const QString& text) override { target_.ShowInfo(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { target_.ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { target_.SetGivenUpPanel(text, hint); }

protected:
    // An override passes its call on through this; calling its own method again would recurse.
    UiSink& Target() { return target_; }

private:
    UiSink& target_;
};
