/*
 * Makes several sinks look like one: every override wraps its arguments in a small call and passes
 * it to Each(), which runs it on the sinks one after another on the caller's thread. A sink that
 * waits therefore holds up those behind it. The list of sinks is fixed at construction.
 */
#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <vector>

#include "transfer/UiSink.h"

// Hands every call to each of several sinks, in order (the service's own sink and the
// attached windows'). Each sink gets the call even when one before it throws; the first
// error is thrown afterwards, as a single sink would have thrown it.
class UiSinkFanOut final : public UiSink {
public:
    // The pointers are borrowed: each must be non-null and outlive this object, since Each()
    // dereferences them unchecked and nothing here deletes them.
    UiSinkFanOut(std::initializer_list<UiSink*> sinks) : sinks_(sinks) {}

    void AddListEntry(const ListEntry& entry) override {
        // Capturing by reference is enough because Each() finishes the call before it returns.
        Each([&](UiSink& s) { s.AddListEntry(entry); });
    }
    void SetStoreCaption(const QString& caption) override {
        Each([&](UiSink& s) { s.SetStoreCaption(caption); });
    }
    void ProgressPanel(ProgressOp operation, int fileCount) override {
        Each([&](UiSink& s) { s.ProgressPanel(operation, fileCount); });
    }
    void ShowPartProgress(const PartProgressView& view) override {
        Each([&](UiSink& s) { s.ShowPartProgress(view); });
    }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        Each([&](UiSink& s) { s.SetStatusPanels(accountPanel, statusPanel); });
    }
    void SetStatusPanel(const QString& statusPanel) override {
        Each([&](UiSink& s) { s.SetStatusPanel(statusPanel); });
    }
    void SetServiceSwitch(const QString& caption, int imageIndex) override {
        Each([&](UiSink& s) { s.SetServiceSwitch(caption, imageIndex); });
    }
    void ShowWait(const QString& text) override {
        Each([&](UiSink& s) { s.ShowWait(text); });
    }
    void HideWait() override {
        Each([&](UiSink& s) { s.HideWait(); });
    }
    void ShowInfo(const QString& text) override {
        Each([&](UiSink& s) { s.ShowInfo(text); });
    }
    void ShowTrayNotice(const QString& title, const QString& text) override {
        Each([&](UiSink& s) { s.ShowTrayNotice(title, text); });
    }
    void SetGivenUpPanel(const QString& text, const QString& hint) override {
        Each([&](UiSink& s) { s.SetGivenUpPanel(text, hint); });
    }

private:
    // With three sinks of which the first and third throw, the second is still called and the
    // caller gets the first one's error.
    void Each(const std::function<void(UiSink&)>& call) {
        std::exception_ptr first;
        for (UiSink* sink : sinks_) {
            try {
                call(*sink);
            } catch (...) {
                // Later errors are dropped, as only one can be rethrown.
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }

    std::vector<UiSink*> sinks_;
};
