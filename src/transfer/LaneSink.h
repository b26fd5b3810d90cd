#pragma once

#include "transfer/UiSink.h"

// What a lane says to the panel: the row's begin and end are the whole store's.
class LaneSink final : public UiSink {
public:
    explicit LaneSink(UiSink& sink) : sink_(sink) {}

    void AddListEntry(const ListEntry& entry) override { sink_.AddListEntry(entry); }
    void SetStoreCaption(const QString& caption) override { sink_.SetStoreCaption(caption); }
    void ProgressPanel(ProgressOp operation, int fileCount) override {
        if (operation != ProgressOp::Begin && operation != ProgressOp::End) sink_.ProgressPanel(operation, fileCount);
    }
    void ShowPartProgress(const PartProgressView& view) override { sink_.ShowPartProgress(view); }
    void SetStatusPanels(const QString& accountPanel, const QString& statusPanel) override {
        sink_.SetStatusPanels(accountPanel, statusPanel);
    }
    void SetStatusPanel(const QString& statusPanel) override { sink_.SetStatusPanel(statusPanel); }
    void SetServiceSwitch(const QString& caption, int imageIndex) override {
        sink_.SetServiceSwitch(caption, imageIndex);
    }
    void ShowWait(const QString& text) override { sink_.ShowWait(text); }
    void HideWait() override { sink_.HideWait(); }
    void ShowInfo(const QString& text) override { sink_.ShowInfo(text); }
    void ShowTrayNotice(const QString& title, const QString& text) override { sink_.ShowTrayNotice(title, text); }
    void SetGivenUpPanel(const QString& text, const QString& hint) override { sink_.SetGivenUpPanel(text, hint); }

private:
    UiSink& sink_;
};
