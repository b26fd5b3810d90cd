// Baidu Netdisk upload figures, printed, never asserted against a goal:
//  - a file of pattern bytes sent to the loopback HTTPS fake through RunBaiduStore (backup,
//    token valid), beside a bash loop of `curl` doing the same precreate, one multipart
//    superfile2 POST per 4 MiB part and create: wall time of each, their ratio, the CPU the
//    fake spent during each, and whether the fake assembled the source's bytes;
//  - the peak resident memory of the process during the driver run alone (VmHWM, reset
//    through /proc/self/clear_refs before the run), beside the resident memory before it;
//  - Md5OfFile beside `md5sum` on one file: MiB/s of each, and whether the digests agree.
//
//   YINGCE_BENCH_BAIDU_MIB (default 64), YINGCE_BENCH_MD5_MIB (default 256)
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "base/AppError.h"
#include "stores/baidu/BaiduParts.h"
#include "stores/baidu/BaiduTexts.h"
#include "support/BaiduStoreFixture.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"

namespace {

using namespace BenchFigures;

// CPU seconds (user + system) the python3 children of this process have used so far: the
// HTTPS fake is the only one. -1 when none is found.
double FakeCpuSeconds() {
    // Stays -1 until a matching process is found, which keeps "no fake" apart from "a fake that
    // has used no CPU yet".
    double seconds = -1;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The process name stands in parentheses and may itself hold spaces or a closing
        // parenthesis, so the fields are counted from the last one.
        const qsizetype nameEnd = text.lastIndexOf(')');
        // The parenthesis is left open in the search text, so a versioned name such as python3.11
        // matches too.
        if (nameEnd < 0 || !text.mid(0, nameEnd).contains("(python3")) continue;
        // After the name: state, ppid, ... utime is the 12th field, stime the 13th.
        const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
        // Index 1 is the parent's pid. Python processes started by anything else on the machine
        // are skipped, and so are grandchildren.
        if (fields.size() < 13 || QString::fromLatin1(fields.at(1)) != self) continue;
        const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
        // The first match lifts the sum from -1 to 0 before adding. With 100 clock ticks a second,
        // 250 ticks add 2.5 s.
        seconds = std::max(seconds, 0.0) + ticks / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// The fake's CPU seconds since `before`; -1 when they cannot be read.
double FakeCpuSince(double before) {
    const double now = FakeCpuSeconds();
    // A -1 must not enter the subtraction: 3 s now against an unread start would come out as 4 s.
    return before < 0 || now < 0 ? -1 : now - before;
}

// ["a","b"], as the store sends it.
QString JsonList(const QStringList& md5s) {
    // Nothing is escaped, which is enough for hex digests. An empty list would give one empty
    // string, [""], not an empty array.
    return QStringLiteral("[\"") + md5s.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
}

// Every value arrives through the environment set by CurlEnvironment, so nothing is pasted into
// the script text. With set -e, --fail turns an HTTP error into a non-zero exit, which CurlRun
// checks; errors inside an answer are caught by the empty uploadid and by the errno test. The
// uploadid has its JSON \/ undone, then is percent-encoded for the part URLs, while create sends
// it raw as a form field. Each curl is its own process, so each request pays for a new connection
// and TLS handshake.
const char* const kCurlRun = R"sh(set -eu
api="$BASE_URL/rest/2.0/xpan/file"
answer=$(curl -sS --fail --cacert "$CA_FILE" "$api?method=precreate&access_token=$TOKEN" \
    --form-string "path=$REMOTE_PATH" --form-string "size=$SIZE" --form-string isdir=0 \
    --form-string "block_list=$BLOCK_LIST" --form-string autoinit=1 --form-string rtype=3)
uploadid=$(printf '%s' "$answer" | sed -n 's/.*"uploadid":"\([^"]*\)".*/\1/p' | sed 's#\\/#/#g')
if [ -z "$uploadid" ]; then echo "precreate: $answer" >&2; exit 1; fi
query_id=$(printf '%s' "$uploadid" | sed 's/+/%2B/g; s#/#%2F#g; s/=/%3D/g')
upload="$BASE_URL/rest/2.0/pcs/superfile2?method=upload&access_token=$TOKEN&type=tmpfile&path=$QUERY_PATH"
for ((i = 0; i < PART_COUNT; i++)); do
    curl -sS --fail --cacert "$CA_FILE" -o /dev/null "$upload&uploadid=$query_id&partseq=$i" \
        -F "file=@$PART_FOLDER/T_BlockList$i;filename=T_BlockList$i"
done
answer=$(curl -sS --fail --cacert "$CA_FILE" "$api?method=create&access_token=$TOKEN" \
    --form-string "path=$REMOTE_PATH" --form-string "size=$SIZE" --form-string isdir=0 \
    --form-string rtype=3 --form-string "uploadid=$uploadid" --form-string "block_list=$BLOCK_LIST" \
    --form-string mode=3)
case "$answer" in *'"errno":0'*) ;; *) echo "create: $answer" >&2; exit 1 ;; esac
)sh";

// What one run cost, filled alike by DriverRun and CurlRun so that the two can be printed side by
// side. Times are in seconds; fakeCpu is -1 when it could not be read.
struct RunFigures {
    double seconds = 0;
    double clientCpu = 0;
    double fakeCpu = -1;
    bool identical = false;
};

// DriverRun leaves its memory figures in the members, and the test prints them afterwards. CurlRun
// leaves them alone, since its work happens in other processes.
class BaiduUploadBench : public BaiduStoreTest {
protected:
    // Loads both copies whole into this process, so it may run only after the time, CPU and memory
    // figures have been taken.
    bool FakeHoldsSource(const QString& remote, const QString& source) {
        const std::optional<QByteArray> stored = Fake().BaiduFile(remote);
        return stored && *stored == ReadFileBytes(source);
    }

    RunFigures DriverRun(const QString& name) {
        RunFigures figures;
        rssBefore_ = StatusKiB("VmRSS");
        // Writing the source file beforehand may have raised the peak already; the reset makes
        // VmHWM speak for the driver run alone. Whether it worked is kept, because the printed
        // line has to say so.
        peakReset_ = ResetPeakResident();
        const double cpuBefore = FakeCpuSeconds();
        const double clientBefore = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        const QString result = Run(StoreMode::Transfer);
        figures.seconds = timer.nsecsElapsed() / 1e9;
        // Read before FakeHoldsSource, whose two buffers would otherwise count towards the
        // driver's peak.
        peakKiB_ = StatusKiB("VmHWM");
        figures.clientCpu = CpuSeconds(RUSAGE_SELF) - clientBefore;
        figures.fakeCpu = FakeCpuSince(cpuBefore);
        // An empty result means success; anything else is the error text. The figures are still
        // returned after a failure, so the table is printed either way.
        EXPECT_EQ(result, QString()) << result.toStdString();
        figures.identical = FakeHoldsSource(Remote(name), BakFolder() + name);
        return figures;
    }

    // The token and QUERY_PATH go into URLs the script builds by plain concatenation, so they are
    // percent-encoded here. REMOTE_PATH is sent as a form field and stays raw; encoding it would
    // name a different file.
    QProcessEnvironment CurlEnvironment(const BaiduPartSet& parts, const QString& remote) {
        using BaiduTexts::QueryValue;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BASE_URL"), Fake().BaseUrl());
        env.insert(QStringLiteral("CA_FILE"), Fake().CaFile());
        env.insert(QStringLiteral("TOKEN"), QueryValue(Settings().baidu.B_N_access_token));
        env.insert(QStringLiteral("REMOTE_PATH"), remote);
        env.insert(QStringLiteral("QUERY_PATH"), QueryValue(remote));
        env.insert(QStringLiteral("SIZE"), QString::number(parts.fileSize));
        env.insert(QStringLiteral("BLOCK_LIST"), JsonList(parts.partMd5s));
        env.insert(QStringLiteral("PART_FOLDER"), parts.folder);
        env.insert(QStringLiteral("PART_COUNT"), QString::number(parts.Count()));
        return env;
    }

    RunFigures CurlRun(const BaiduPartSet& parts, const QString& source) {
        RunFigures figures;
        // A name of its own keeps this upload apart from the driver's big.bin, so the comparison
        // below cannot be satisfied by the file the driver sent.
        const QString remote = Remote(QStringLiteral("curl.bin"));
        QProcess bash;
        bash.setProcessEnvironment(CurlEnvironment(parts, remote));
        const double cpuBefore = FakeCpuSeconds();
        // RUSAGE_CHILDREN covers only children that have ended and been waited for. The curl
        // processes count through bash, which waits for them, and the still running fake does not.
        const double clientBefore = CpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromUtf8(kCurlRun)});
        // Ten minutes in milliseconds; the default of 30 seconds could cut off a large upload.
        EXPECT_TRUE(bash.waitForFinished(600'000));
        figures.seconds = timer.nsecsElapsed() / 1e9;
        figures.fakeCpu = FakeCpuSince(cpuBefore);
        // Has to follow waitForFinished: until bash has been reaped, its CPU time and that of its
        // curls are not in the children's total.
        figures.clientCpu = CpuSeconds(RUSAGE_CHILDREN) - clientBefore;
        EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        figures.identical = FakeHoldsSource(remote, source);
        return figures;
    }

    qint64 rssBefore_ = -1;
    qint64 peakKiB_ = -1;
    bool peakReset_ = false;
};

// The percentage is the fake's CPU time over the wall time: 1.5 s of CPU in a run of 2 s prints 75
// %, and 64 MiB in those 2 s prints 32.0 MiB/s.
void PrintRun(const char* name, const RunFigures& figures, int mebibytes) {
    std::printf("  %-24s %7.2f %7.1f %12.2f %11.2f (%3.0f %%)   %s\n", name, figures.seconds,
                mebibytes / figures.seconds, figures.clientCpu, figures.fakeCpu,
                100.0 * figures.fakeCpu / figures.seconds, figures.identical ? "yes" : "no");
}

// One request is in flight at a time and the fake answers a part only once it has read,
// parsed and hashed it, so whatever CPU the fake spends sits on the path of every part.
void PrintFakeNote(const RunFigures& driver, const RunFigures& curl) {
    // The less busy of the two runs decides, so the note holds for both. With 1.8 of 2.0 s (0.9)
    // and 2.4 of 3.0 s (0.8) the value is 0.8, above the 0.75 limit. An unread -1 makes it
    // meaningless, but the first branch below then returns no figure from it.
    const double leastBusy = std::min(driver.fakeCpu / driver.seconds, curl.fakeCpu / curl.seconds);
    // The second way to call the fake the bottleneck: it may idle for more than a quarter of a run
    // and still do more work than the client, provided that is so in both runs.
    const bool fakeHeavier = driver.fakeCpu >= driver.clientCpu && curl.fakeCpu >= curl.clientCpu;
    if (driver.fakeCpu < 0 || curl.fakeCpu < 0) {
        std::printf("note: the fake's CPU time could not be read\n");
    } else if (leastBusy >= 0.75 || fakeHeavier) {
        std::printf(
            "note: the Python fake (TLS, multipart parsing, MD5 of every part, one process) is the\n"
            "      bottleneck: %s (busy %.0f %%+ of each),\n"
            "      and each part waits for its answer; both rates and their ratio are bounded by it\n",
            fakeHeavier ? "it used more CPU than the client in both runs" : "it was busy most of both runs",
            100.0 * leastBusy);
    } else {
        std::printf(
            "note: the fake is not clearly the bottleneck: busy %.0f %% or more of each run, and a client\n"
            "      used more CPU than it in at least one run\n",
            100.0 * leastBusy);
    }
}

// The driver goes first, before this process cuts parts for curl, so the cutting cannot add to the
// driver's memory figures. Both runs send the same source file. Speed is only printed; the checks
// concern whether the runs worked at all.
TEST_F(BaiduUploadBench, DriverBesideACurlRun) {
    const int mebibytes = EnvInt("YINGCE_BENCH_BAIDU_MIB", 64);
    const QString name = QStringLiteral("big.bin");
    UseBackup();
    ASSERT_TRUE(WritePatternFile(BakFolder() + name, mebibytes)) << name.toStdString();
    SetFiles({name});
    const RunFigures driver = DriverRun(name);

    QElapsedTimer cutTimer;
    cutTimer.start();
    // Cut outside curl's timing, while the driver cuts within its own. The time is therefore
    // measured separately and printed, so a reader can allow for it. 64 MiB make 16 parts.
    const BaiduPartSet parts = CutBaiduParts(BakFolder() + name, ProgramFolder() + QStringLiteral("/curl_parts"));
    const double cutSeconds = cutTimer.nsecsElapsed() / 1e9;
    const RunFigures curl = CurlRun(parts, BakFolder() + name);

    std::printf("\nBaidu upload of %d MiB in %d parts of up to 4 MiB to the HTTPS fake on 127.0.0.1\n", mebibytes,
                parts.Count());
    std::printf("  %-24s %7s %7s %12s %18s   %s\n", "run", "wall s", "MiB/s", "client CPU s", "fake CPU s (busy)",
                "bytes identical");
    PrintRun("RunBaiduStore (mode 1)", driver, mebibytes);
    PrintRun("curl loop", curl, mebibytes);
    // Above 1 the driver was slower than the curl loop, below 1 faster.
    std::printf("  driver time / curl time = %.2f\n", driver.seconds / curl.seconds);
    std::printf("  resident before the driver run %lld KiB, peak during it %lld KiB%s\n", rssBefore_, peakKiB_,
                peakReset_ ? "" : " (peak since start: VmHWM could not be reset)");
    std::printf(
        "  the driver's time includes cutting and hashing the parts; the curl loop (precreate, one\n"
        "  `curl -F` POST per part, create) sends parts cut beforehand by CutBaiduParts in %.2f s\n",
        cutSeconds);
    PrintFakeNote(driver, curl);
    std::fflush(stdout);
}

TEST_F(BaiduUploadBench, Md5OfFileBesideMd5sum) {
    const int mebibytes = EnvInt("YINGCE_BENCH_MD5_MIB", 256);
    const QString path = ProgramFolder() + QStringLiteral("/md5.bin");
    ASSERT_TRUE(WritePatternFile(path, mebibytes)) << path.toStdString();

    QElapsedTimer timer;
    timer.start();
    QString ours;
    try {
        // Md5OfFile reports trouble by throwing. Catching it here puts the readable error text
        // into the test failure and leaves the test before md5sum is started.
        ours = Md5OfFile(path);
    } catch (const std::exception& e) {
        FAIL() << ErrorText(e).toStdString();
    }
    const double oursSeconds = timer.nsecsElapsed() / 1e9;

    QProcess md5sum;
    // Restarted before the launch, so md5sum's figure includes starting the process; on small
    // files that weighs noticeably.
    timer.restart();
    md5sum.start(QStringLiteral("md5sum"), {path});
    ASSERT_TRUE(md5sum.waitForFinished(600'000));
    const double toolSeconds = timer.nsecsElapsed() / 1e9;
    // md5sum prints the digest, then blanks and the path; the text before the first space is the
    // digest.
    const QString tool = QString::fromLatin1(md5sum.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(md5sum.exitCode(), 0) << md5sum.readAllStandardError().toStdString();

    std::printf("\nMD5 of a %d MiB file (just written, so read from the page cache)\n", mebibytes);
    std::printf("  %-10s %8s %8s   %s\n", "hasher", "s", "MiB/s", "digest");
    std::printf("  %-10s %8.2f %8.1f   %s\n", "Md5OfFile", oursSeconds, mebibytes / oursSeconds, qPrintable(ours));
    std::printf("  %-10s %8.2f %8.1f   %s\n", "md5sum", toolSeconds, mebibytes / toolSeconds, qPrintable(tool));
    // The emptiness test keeps two missing digests from being reported as agreement. A mismatch is
    // printed and does not fail the test.
    std::printf("  digests agree: %s\n", ours == tool && !ours.isEmpty() ? "yes" : "no");
    std::fflush(stdout);
    QFile::remove(path);
}

}  // namespace
