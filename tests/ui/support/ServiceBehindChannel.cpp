#include "ui/support/ServiceBehindChannel.h"

#include <gtest/gtest.h>

ServiceBehindChannel::ServiceBehindChannel(UiHarness& h) {
    values_.programFolder = h.values.programFolder;
    values_.db = h.values.db;
    values_.databaseReady = true;
    log_ = std::make_unique<LogWriter>(values_.programFolder);
    data_ = std::make_unique<DataModule>(values_, h.setup, *log_);
    data_->Create();
    host_ = std::make_unique<ChannelHost>(place_.Address(), std::string(), [](const QString&) {});
    EXPECT_TRUE(host_->Listening()) << host_->Error().toStdString();
    fanOut_ = std::make_unique<UiSinkFanOut>(std::initializer_list<UiSink*>{&serviceSink_, &host_->Sink()});
    service_ = std::make_unique<TransferService>(values_, *data_, h.setup, *fanOut_, clock_);
    host_->Serve(*service_, values_.programFolder);
    host_->ServeDatabases(values_, h.setup, *data_);
    h.values.programFolder = windowFolder_.path();
    h.values.db.password = QStringLiteral("wrong");
    client_ = NewClient(windowSink_);
}

ServiceBehindChannel::~ServiceBehindChannel() {
    client_.reset();
    host_->Stop();
    service_.reset();
}

std::unique_ptr<ChannelClient> ServiceBehindChannel::NewClient(UiSink& sink) {
    auto client =
        std::make_unique<ChannelClient>(ChannelClient::Options{place_.Address(), {}, 50}, sink, states_.Listener());
    client->Start();
    EXPECT_TRUE(WaitUntilTrue([&] { return client->Attached(); }));
    return client;
}
