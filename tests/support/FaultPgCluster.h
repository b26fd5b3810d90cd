#pragma once

// A PostgreSQL cluster of the test's own, on a free loopback port, that a test may stop and
// start at will: the shared server of the other tests is never touched. Made with initdb in a
// temporary folder (as the postgres user when running as root), trust authentication for the
// test role, so the fixtures' login works unchanged.
//
//   FaultPgCluster cluster;
//   if (!cluster.Start()) GTEST_SKIP() << cluster.Problem();
//   cluster.Port();  cluster.Stop();  cluster.Start();

#include <QString>
#include <QTemporaryDir>

class FaultPgCluster {
public:
    explicit FaultPgCluster(const QString& role);
    ~FaultPgCluster();
    FaultPgCluster(const FaultPgCluster&) = delete;
    FaultPgCluster& operator=(const FaultPgCluster&) = delete;

    // Makes the cluster on first use; false with Problem() set when that cannot be done here.
    bool Start();
    // Immediate shutdown: every session ends as in a crash or a restart.
    void Stop();
    int Port() const { return port_; }
    QString Problem() const { return problem_; }

private:
    bool Init();
    bool Run(const QStringList& command, int timeoutMs = 120000);

    QString role_;
    QTemporaryDir dir_;
    QString data_;
    int port_ = 0;
    bool initialised_ = false;
    bool running_ = false;
    QString problem_;
};
