#pragma once

// The transfer service over a PostgreSQL cluster of the test suite's own (FaultPgCluster), which
// its tests stop and start at will: made once per suite, running before each test with
// YINGCE_PG_PORT pointing at it (the shared server of the other tests is never touched), and
// stopped after it. Where no such cluster can be made here the tests skip; with
// YINGCE_REQUIRE_PEERS=1 as root, where one must be, they fail.
//
//   class FaultDatabaseTest : public PrivateClusterTest { ... };
//   cluster_->Stop();  ...  ASSERT_TRUE(cluster_->Start());

#include <QByteArray>
#include <optional>

#include "support/FaultPgCluster.h"
#include "support/ServiceFixture.h"

class PrivateClusterTest : public ServiceTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    // Runs the service's own tear-down against a cluster started again, so that its databases
    // are dropped; where it cannot start, only ends the service, whose worker must not outlive
    // what it was handed.
    void TearDown() override;

    static FaultPgCluster* cluster_;

private:
    std::optional<QByteArray> oldPort_;  // while YINGCE_PG_PORT names the cluster
};
