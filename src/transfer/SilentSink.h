#pragma once

#include "transfer/UiSink.h"

// A sink that shows nothing: for work whose window effects nobody sees (the channel while it
// does not listen, a request whose answer carries its text), and the base of a sink that hears
// only a few of the calls.
class SilentSink : public UiSink {
public:
    void AddListEntry(const ListEntry&) override {}
    void SetStoreCaption(const QString&) override {}
    void ProgressPanel(ProgressOp, int) override {}
    void ShowPartProgress(const PartProgressView&) override {}
    void SetStatusPanels(const QString&, const QString&) override {}
    void SetStatusPanel(const QString&) override {}
    void SetServiceSwitch(const QString&, int) override {}
    void ShowWait(const QString&) override {}
    void HideWait() override {}
    void ShowInfo(const QString&) override {}
    void ShowTrayNotice(const QString&, const QString&) override {}
    void SetGivenUpPanel(const QString&, const QString&) override {}
};
