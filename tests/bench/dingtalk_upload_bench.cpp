// DingTalk upload figures, printed, never asserted against a goal:
//  - a file of pattern bytes sent to the loopback HTTPS fake through the upload protocol
//    layer (DingtalkUploader: init, a query per 30 parts, one PUT per 1 MiB part read from
//    the file as it goes, commit), beside a bash loop of `curl -T` PUTting the same parts,
//    cut beforehand, with the same signed headers and no Content-Type (signed beforehand,
//    so the loop does no init, query or commit): wall time of each and their ratio, and
//    whether the fake assembled the source's bytes;
//  - the peak resident memory of the process during the upload alone (VmHWM, reset
//    through /proc/self/clear_refs before it), beside the resident memory before it.
//
//   YINGCE_BENCH_DINGTALK_MIB (default 64)
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

#include "stores/PartFiles.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/DingtalkStoreFixture.h"

namespace {

using namespace BenchFigures;

// Reads "url<TAB>authorization<TAB>date<TAB>part file" lines; every PUT must answer 200.
const char* const kCurlLoop = R"sh(set -eu
while IFS=$'\t' read -r url auth date part; do
    code=$(curl -sS --cacert "$CA_FILE" -o /dev/null -w '%{http_code}' -T "$part" \
        -H "Authorization: $auth" -H "x-oss-date: $date" -H "Content-Type:" -H "Expect:" "$url")
    if [ "$code" != 200 ]; then echo "part $part: HTTP $code" >&2; exit 1; fi
done < "$PLAN"
)sh";

class DingtalkUploadBench : public DingtalkStoreTest {
protected:
    // Signs every part of the file for the curl loop and writes its plan; true when done.
    bool WriteCurlPlan(const QString& source, const QString& partFolder, const QString& planPath) {
        const PartSet parts = CutParts(source, partFolder, DingtalkUploader::kPartSize);
        const QString key =
            Uploader()
                .DingtalkUploadInit(Md5Hex(ReadFileBytes(source)), parts.fileSize, QStringLiteral("curl.bin"))
                .value;
        QFile plan(planPath);
        if (key.isEmpty() || !plan.open(QIODevice::WriteOnly)) return false;
        QTextStream out(&plan);
        for (int first = 1; first <= parts.count; first += DingtalkUploader::kPartsPerQuery) {
            const int last = qMin(first + DingtalkUploader::kPartsPerQuery - 1, parts.count);
            const QList<DingtalkUploader::PartTarget> targets = Uploader().DingtalkUploadQuery(key, first, last).value;
            if (targets.size() != last - first + 1) return false;
            for (int i = 0; i < targets.size(); ++i) {
                const auto& t = targets.at(i);
                const auto header = [&t](const char* name) { return QString::fromUtf8(FindHeader(t.headers, name)); };
                out << t.url << '\t' << header("Authorization") << '\t' << header("x-oss-date") << '\t'
                    << parts.PathOf(first - 1 + i) << '\n';
            }
        }
        return true;
    }
};

}  // namespace

TEST_F(DingtalkUploadBench, UploaderBesideACurlLoop) {
    const int mebibytes = EnvInt("YINGCE_BENCH_DINGTALK_MIB", 64);
    UsePrepared();
    const QString source = BakFile(QStringLiteral("big.bin"), {});
    ASSERT_TRUE(WritePatternFile(source, mebibytes));

    const qint64 rssBefore = StatusKiB("VmRSS");
    const bool peakReset = ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    const DingtalkOutcome outcome = Uploader().DingtalkUploadFile(source);
    const double uploaderSeconds = timer.nsecsElapsed() / 1e9;
    const qint64 peakKiB = StatusKiB("VmHWM");
    ASSERT_TRUE(outcome.IsSuccess()) << outcome.detail.toStdString();
    const std::optional<QByteArray> stored = Ding().FileIn(Settings().dingtalk.D_folderid, QStringLiteral("big.bin"));
    const bool identical = stored && *stored == ReadFileBytes(source);

    const QString plan = ProgramFolder() + QStringLiteral("/curl_plan.tsv");
    ASSERT_TRUE(WriteCurlPlan(source, ProgramFolder() + QStringLiteral("/curl_parts"), plan));
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CA_FILE"), Fake().CaFile());
    env.insert(QStringLiteral("PLAN"), plan);
    bash.setProcessEnvironment(env);
    timer.restart();
    bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromUtf8(kCurlLoop)});
    ASSERT_TRUE(bash.waitForFinished(600'000));
    const double curlSeconds = timer.nsecsElapsed() / 1e9;
    ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();

    const int parts = DingtalkUploader::PartCount(qint64(mebibytes) * DingtalkUploader::kPartSize);
    std::printf("\nDingTalk upload of %d MiB in %d parts of 1 MiB to the HTTPS fake on 127.0.0.1\n", mebibytes, parts);
    std::printf("  %-40s %7s %7s\n", "run", "wall s", "MiB/s");
    std::printf("  %-40s %7.2f %7.1f   bytes identical: %s\n", "DingtalkUploadFile (init, queries, commit)",
                uploaderSeconds, mebibytes / uploaderSeconds, identical ? "yes" : "no");
    std::printf("  %-40s %7.2f %7.1f\n", "curl -T loop (PUTs only, signed before)", curlSeconds,
                mebibytes / curlSeconds);
    std::printf("  uploader time / curl time = %.2f\n", uploaderSeconds / curlSeconds);
    std::printf("  resident before the upload %lld KiB, peak during it %lld KiB%s\n", rssBefore, peakKiB,
                peakReset ? "" : " (peak since process start: the kernel refused the reset)");
}
