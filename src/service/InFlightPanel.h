#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "transfer/UiSink.h"

// The progress panel while several rows are in flight: each row reports to a sink of its own
// (SinkOf its lane), and the panel shows them together. Its caption names every row's stores
// at work with their files, lane by lane ("[ftp服务器备份中...]a.jpg [ftp服务器备份中...]b.jpg");
// it opens with the first row and closes with the last, its files gauge counting the files
// the rows in flight have still to do as a row joins; the part counter, gauge and speed show
// the store that reported last. Everything else passes to the window as it is. Any thread.
class InFlightPanel {
public:
    explicit InFlightPanel(UiSink& sink);
    ~InFlightPanel();
    InFlightPanel(const InFlightPanel&) = delete;
    InFlightPanel& operator=(const InFlightPanel&) = delete;

    UiSink& SinkOf(int lane);

private:
    class LaneSink;
    friend class LaneSink;
    struct Lane {
        QString caption;
        int files = 0;
        int steps = 0;
        bool open = false;
    };

    void Caption(int lane, const QString& caption);
    void Panel(int lane, ProgressOp operation, int fileCount);
    void ShowCaption();  // under the lock
    int FilesToGo() const;

    UiSink& sink_;
    std::mutex mutex_;
    std::map<int, Lane> lanes_;
    std::map<int, std::unique_ptr<LaneSink>> sinks_;
    bool open_ = false;
    std::optional<QString> shownCaption_;  // what the sink shows: a row's end and the panel's close say it once
};
