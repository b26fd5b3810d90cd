// The service's end of the channel and the window's, over the real socket: what the sink is
// told reaches every attached window as it was made, a late window is brought up to date, a
// window that does not read is dropped without holding the sink, a window that lost its
// service attaches to the next one, and requests wait with a bound.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "channel/ChannelClient.h"
#include "channel/ChannelFrames.h"
#include "channel/ChannelMessages.h"
#include "channel/ChannelServer.h"
#include "support/ChannelPeers.h"
#include "support/QtPrinters.h"
#include "support/RecordingSink.h"
#include "transfer/UiSinkFanOut.h"

namespace {

ListEntry Entry(int number, const QString& text = {}) {
    ListEntry e;
    e.kind = static_cast<EntryKind>(number % 5);
    e.imageIndex = number % 3;
    e.status = QStringLiteral("成功[%1]").arg(number);
    e.category = QStringLiteral("备份");
    e.time = QStringLiteral("10:00:%1").arg(number % 60);
    e.accountSet = QStringLiteral("账套A");
    e.customName = QStringLiteral("合同");
    e.fileName = QStringLiteral("%1.jpg").arg(number);
    e.text = text.isEmpty() ? QStringLiteral("[ftp服务器/耗时：1秒]") : text;
    return e;
}

// Every kind of call the sink has, once or more.
void TellEverything(UiSink& sink) {
    sink.AddListEntry(Entry(1));
    sink.SetStoreCaption(QStringLiteral("[ftp服务器备份中...]"));
    sink.ProgressPanel(ProgressOp::Begin, 4);
    sink.ShowPartProgress({QStringLiteral("2/5"), 5'000'000'123, 9'007'199'254'740'993, QStringLiteral("512K/s")});
    sink.ProgressPanel(ProgressOp::Step, 0);
    sink.SetStatusPanels(QStringLiteral("账套A"), QStringLiteral("服务运行中"));
    sink.SetStatusPanel(QStringLiteral("服务运行中.."));
    sink.SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    sink.ShowWait(QStringLiteral("正在停止服务..."));
    sink.HideWait();
    sink.ShowInfo(QStringLiteral("保存成功！"));
    sink.ShowTrayNotice(QStringLiteral("澄枫映册助手1.5"), QStringLiteral("已放弃2条"));
    sink.SetGivenUpPanel(QStringLiteral("已放弃：2条"), QStringLiteral("请用重置图文"));
    sink.ProgressPanel(ProgressOp::End, 0);
    sink.AddListEntry(Entry(2, QStringLiteral("第二条\n两行")));
}

class ChannelServerTest : public ::testing::Test {
protected:
    std::unique_ptr<ChannelServer> StartServer() {
        std::string error;
        auto listener = platform::ListenOnChannel(place_.Address(), {}, error);
        EXPECT_TRUE(listener) << error;
        if (!listener) return nullptr;
        return std::make_unique<ChannelServer>(std::move(listener), requests_, [this](const QString& line) {
            std::lock_guard lock(logMutex_);
            log_.append(line);
        });
    }

    std::unique_ptr<ChannelClient> Attach(RecordingSink& sink, ClientStates& states, int retryMs = 50) {
        auto client = std::make_unique<ChannelClient>(ChannelClient::Options{place_.Address(), {}, retryMs}, sink,
                                                      states.Listener());
        client->Start();
        return client;
    }

    QStringList Log() const {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    ChannelPlace place_;
    RecordingRequests requests_;
    mutable std::mutex logMutex_;
    QStringList log_;
};

TEST_F(ChannelServerTest, TwoWindowsSeeEveryCallAsItWasMade) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    RecordingSink first, second, made;
    ClientStates firstStates, secondStates;
    auto a = Attach(first, firstStates);
    auto b = Attach(second, secondStates);
    ASSERT_TRUE(WaitUntilTrue([&] { return server->AttachedWindows() == 2; }));

    UiSinkFanOut both{&made, &server->Sink()};
    TellEverything(both);

    for (RecordingSink* window : {&first, &second}) {
        ASSERT_TRUE(WaitUntilTrue([&] { return window->Journal().size() == made.Journal().size(); }))
            << window->Journal().join(u'\n').toStdString();
        EXPECT_EQ(window->Journal(), made.Journal());
        EXPECT_EQ(window->PartProgress().first().maximum, 9'007'199'254'740'993);  // past 53 bits, exact
        EXPECT_EQ(window->Entries().last().Cells(), made.Entries().last().Cells());
    }
    EXPECT_EQ(firstStates.Count(ChannelState::Attached), 1);
}

// The newest entries, the panels, the switch, the count and a wait that still shows; then
// the live events, in order after them.
TEST_F(ChannelServerTest, LateWindowIsBroughtUpToDateFirst) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    UiSink& sink = server->Sink();
    const int entries = ChannelSink::kReplayedEntries + 50;
    for (int i = 1; i <= entries; ++i) sink.AddListEntry(Entry(i));
    sink.SetStatusPanels(QStringLiteral("账套A"), QStringLiteral("服务运行中"));
    sink.SetStatusPanel(QStringLiteral("服务运行中..."));
    sink.SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    sink.SetGivenUpPanel(QStringLiteral("已放弃：1条"), QStringLiteral("请用重置图文"));
    sink.ShowWait(QStringLiteral("正在停止服务..."));
    sink.ShowInfo(QStringLiteral("not kept: it was for the windows of that moment"));

    RecordingSink late;
    ClientStates states;
    auto client = Attach(late, states);
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    sink.AddListEntry(Entry(entries + 1));

    RecordingSink expected;
    for (int i = entries - ChannelSink::kReplayedEntries + 1; i <= entries; ++i) expected.AddListEntry(Entry(i));
    expected.SetStatusPanels(QStringLiteral("账套A"), QStringLiteral("服务运行中"));
    expected.SetStatusPanel(QStringLiteral("服务运行中..."));
    expected.SetServiceSwitch(QStringLiteral("已启动服务"), 0);
    expected.SetGivenUpPanel(QStringLiteral("已放弃：1条"), QStringLiteral("请用重置图文"));
    expected.ShowWait(QStringLiteral("正在停止服务..."));
    expected.AddListEntry(Entry(entries + 1));
    ASSERT_TRUE(WaitUntilTrue([&] { return late.Journal().size() >= expected.Journal().size(); }));
    EXPECT_EQ(late.Journal(), expected.Journal());

    // A wait that has ended and a status set since are what the next window sees.
    sink.HideWait();
    sink.SetStatusPanels(QStringLiteral("账套B"), QStringLiteral("服务已停止"));
    RecordingSink later;
    ClientStates laterStates;
    auto third = Attach(later, laterStates);
    ASSERT_TRUE(laterStates.WaitForCount(ChannelState::Attached, 1));
    ASSERT_TRUE(WaitUntilTrue([&] { return later.Entries().size() == ChannelSink::kReplayedEntries; }));
    ASSERT_TRUE(WaitUntilTrue([&] { return !later.GivenUpPanels().isEmpty(); }));
    EXPECT_EQ(later.StatusPanels(),
              (QList<std::pair<QString, QString>>{{QStringLiteral("账套B"), QStringLiteral("服务已停止")}}));
    EXPECT_TRUE(later.StatusPanel3().filter(QStringLiteral("服务运行中...")).isEmpty());
    EXPECT_TRUE(later.WaitTexts().isEmpty());
}

// The worker's calls return while one window reads nothing; that window is dropped once its
// queue is full, and the window that reads gets everything.
TEST_F(ChannelServerTest, WindowThatDoesNotReadIsDroppedWithoutHoldingTheSink) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    std::string error;
    auto stuck = platform::ConnectToChannel(place_.Address(), {}, error);
    ASSERT_TRUE(stuck) << error;
    const QByteArray hello = EncodeFrame(ChannelMessage(ChannelKind::kHello));
    ASSERT_TRUE(stuck->Write(hello.constData(), static_cast<std::size_t>(hello.size())));
    RecordingSink reading;
    ClientStates states;
    auto client = Attach(reading, states);
    ASSERT_TRUE(WaitUntilTrue([&] { return server->AttachedWindows() == 2; }));

    // Far more than the stuck window's queue and socket hold; paced by the reading window,
    // so only the stuck one falls behind.
    const QString text(4000, QChar(u'图'));
    const int total = ChannelServer::kMaxQueuedFrames + 2000;
    for (int i = 1; i <= total; ++i) {
        server->Sink().AddListEntry(Entry(i, text));
        if (i % 500 == 0) ASSERT_TRUE(WaitUntilTrue([&] { return reading.Entries().size() == i; }));
    }
    ASSERT_TRUE(WaitUntilTrue([&] { return server->AttachedWindows() == 1; }));
    ASSERT_TRUE(WaitUntilTrue([&] { return reading.Entries().size() == total; }));
    EXPECT_EQ(reading.Entries().last().status, QStringLiteral("成功[%1]").arg(total));
    EXPECT_EQ(states.Count(ChannelState::Lost), 0);
    EXPECT_FALSE(Log().filter(QStringLiteral("跟不上")).isEmpty()) << Log().join(u'\n').toStdString();

    // The dropped window finds its connection closed and may come back.
    char buffer[65536];
    while (stuck->Read(buffer, sizeof(buffer)) > 0) {
    }
    RawWindow again(place_.Address());
    again.SendHello();
    EXPECT_TRUE(again.NextOfKind(ChannelKind::kWelcome));
}

// An event longer than a frame may be is left out for the windows (the service's own list and
// log have it); the windows stay attached, and one attaching later is not cut off by it either.
TEST_F(ChannelServerTest, EventLongerThanAFrameIsLeftOutAndTheWindowsStay) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    RecordingSink window;
    ClientStates states;
    auto client = Attach(window, states);
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    server->Sink().AddListEntry(Entry(1, QString(kMaxFrameBytes / 2, QChar(u'图'))));  // 3 bytes each in UTF-8
    server->Sink().AddListEntry(Entry(2));
    ASSERT_TRUE(WaitUntilTrue([&] { return window.Entries().size() == 1; }));
    EXPECT_EQ(window.Entries().first().status, QStringLiteral("成功[2]"));
    RecordingSink late;
    ClientStates lateStates;
    auto second = Attach(late, lateStates);
    ASSERT_TRUE(WaitUntilTrue([&] { return late.Entries().size() == 1; }));
    EXPECT_EQ(states.Count(ChannelState::Lost) + lateStates.Count(ChannelState::Lost), 0);
    EXPECT_EQ(server->AttachedWindows(), 2);
}

TEST_F(ChannelServerTest, WindowThatLostTheServiceSaysSoAndAttachesToTheNext) {
    RecordingSink window;
    ClientStates states;
    auto client = Attach(window, states);
    ASSERT_TRUE(states.WaitForCount(ChannelState::Lost, 1));  // nobody listens yet
    EXPECT_EQ(states.All().first().second, ChannelClient::kNotRunningText);
    auto server = StartServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    server->Sink().AddListEntry(Entry(1));
    ASSERT_TRUE(WaitUntilTrue([&] { return window.Entries().size() == 1; }));

    server.reset();
    ASSERT_TRUE(states.WaitForCount(ChannelState::Lost, 2));
    EXPECT_EQ(states.All().last().second, ChannelClient::kLostText);
    EXPECT_FALSE(client->Attached());
    server = StartServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 2));
    server->Sink().AddListEntry(Entry(2));
    ASSERT_TRUE(WaitUntilTrue([&] { return window.Entries().size() == 2; }));
    EXPECT_EQ(window.Entries().last().status, QStringLiteral("成功[2]"));
}

// Requests held by the service until released.
class HeldRequests final : public ServiceRequests {
public:
    ChannelAnswer Handle(const QString& name, const QJsonObject&) override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return open_; });
        return {true, name, {}};
    }
    void Release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

TEST_F(ChannelServerTest, RequestsWaitForTheirAnswerOnlyUpToTheBound) {
    RecordingSink window;
    ClientStates states;
    ChannelClient client({place_.Address(), {}, 50}, window, states.Listener());
    const ChannelAnswer unattached = client.Request(QStringLiteral("switch"), {}, 60000);
    EXPECT_FALSE(unattached.ok);
    EXPECT_TRUE(unattached.text.contains(ChannelClient::kLostText)) << unattached.text.toStdString();

    HeldRequests held;
    std::string error;
    auto listener = platform::ListenOnChannel(place_.Address(), {}, error);
    ASSERT_TRUE(listener) << error;
    ChannelServer server(std::move(listener), held, [](const QString&) {});
    client.Start();
    ASSERT_TRUE(states.WaitForCount(ChannelState::Attached, 1));
    const ChannelAnswer late = client.Request(QStringLiteral("switch"), {}, 100);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.text, QStringLiteral("服务在0.1秒内没有回答"));
    held.Release();
    const ChannelAnswer answered = client.Request(QStringLiteral("verify"), {}, 20000);
    EXPECT_TRUE(answered.ok);
    EXPECT_EQ(answered.text, QStringLiteral("verify"));  // not the late answer of the first
}

}  // namespace
