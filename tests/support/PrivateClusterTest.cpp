/*
 * Runs each test against a PostgreSQL cluster owned by the suite: the cluster starts and
 * YINGCE_PG_PORT names it before the inherited set-up, and both are undone after the inherited
 * tear-down.
 */
#include "support/PrivateClusterTest.h"

#include <unistd.h>

FaultPgCluster* PrivateClusterTest::cluster_ = nullptr;

void PrivateClusterTest::SetUpTestSuite() { cluster_ = new FaultPgCluster(QStringLiteral("yingce_test")); }

void PrivateClusterTest::TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
}

void PrivateClusterTest::SetUp() {
    if (!cluster_->Start()) {
        if (qEnvironmentVariable("YINGCE_REQUIRE_PEERS") == QStringLiteral("1") && ::geteuid() == 0)
            FAIL() << "no private PostgreSQL cluster: " << cluster_->Problem().toStdString();
        GTEST_SKIP() << "no private PostgreSQL cluster here: " << cluster_->Problem().toStdString();
    }
    oldPort_ = qgetenv("YINGCE_PG_PORT");
    qputenv("YINGCE_PG_PORT", QByteArray::number(cluster_->Port()));
    ServiceTest::SetUp();
}

void PrivateClusterTest::TearDown() {
    if (cluster_->Start())
        ServiceTest::TearDown();
    else
        DestroyService();
    if (oldPort_) qputenv("YINGCE_PG_PORT", *oldPort_);
    // GoogleTest calls TearDown even when SetUp skipped or failed; oldPort_ is then still empty
    // and the variable stays as it was.
    oldPort_.reset();
    cluster_->Stop();
}
