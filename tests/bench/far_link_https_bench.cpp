// A backlog drained to Baidu Netdisk and to the DingTalk drive through the real worker
// (PostgreSQL, two account sets, the real stores with a row's files on their parallel
// connections) against the HTTPS fake, beside a bash loop of curl sending the same requests
// one file after the other: the routes, query fields, headers and bodies the fake logged of
// the program's run, each file under a name of its own, with the answers a request
// needs from the one before it (Baidu's uploadid, DingTalk's uploadKey and signed part
// address) taken from curl's own answers. Each curl is one connection; requests that need
// nothing from the answer before them go on it one after the other (--next). Seconds, files
// per second and their ratio, printed, never asserted. The fake runs on 127.0.0.1, or, when
// YINGCE_BENCH_NETNS and YINGCE_BENCH_FAR_HOST are set (tests/bench/far_link.sh), in that
// network namespace behind its 40 ms round trip.
//
//   YINGCE_PG_* as for the tests; YINGCE_BENCH_HTTPS_ROWS (default 20) rows of a 200 KB
//   picture and its three variants.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrlQuery>
#include <cstdio>
#include <functional>

#include "config/SettingsFile.h"
#include "stores/baidu/BaiduLanes.h"
#include "stores/dingtalk/DingtalkLanes.h"
#include "support/BenchFigures.h"
#include "support/ByteFiles.h"
#include "support/DingtalkFake.h"
#include "support/HttpsFakeFixture.h"
#include "support/ServiceFixture.h"
#include "support/StoreLogins.h"
#include "transfer/StatusTexts.h"

namespace {

constexpr qint64 kPictureBytes = 200 * 1000;

HttpsFakeOptions FarOptions() {
    HttpsFakeOptions options;
    const QString ns = qEnvironmentVariable("YINGCE_BENCH_NETNS");
    const QString host = qEnvironmentVariable("YINGCE_BENCH_FAR_HOST");
    if (ns.isEmpty() || host.isEmpty()) return options;
    options.host = host;
    options.certHosts = host;
    options.launcher = {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns};
    return options;
}

// A text as one word of bash.
QString Quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\''; }

QString Field(const QJsonObject& request, const char* name) {
    return request.value(u"form").toObject().value(QLatin1StringView(name)).toString();
}

QJsonObject Body(const QJsonObject& request) {
    return QJsonDocument::fromJson(request.value(u"text").toString().toUtf8()).object();
}

// The headers the program sent, but those curl sets itself for its own body.
QStringList HeaderArguments(const QJsonObject& request, bool ownContentType) {
    QStringList arguments;
    for (const QJsonValue& value : request.value(u"headers").toArray()) {
        const QString name = value.toArray().at(0).toString();
        const QString lower = name.toLower();
        if (lower == u"host" || lower == u"content-length" || lower == u"connection" || lower == u"accept-encoding" ||
            lower == u"expect" || (ownContentType && lower == u"content-type"))
            continue;
        arguments << QStringLiteral("-H") << Quoted(name + QStringLiteral(": ") + value.toArray().at(1).toString());
    }
    return arguments;
}

// The fields of a multipart form in the order sent, one value changed by the caller.
QStringList FormArguments(const QJsonObject& request, const QString& changedName = {}, const QString& changed = {}) {
    QStringList arguments;
    for (const QJsonValue& part : request.value(u"parts").toArray()) {
        const QString name = part.toObject().value(u"name").toString();
        if (!part.toObject().value(u"filename").isNull()) continue;
        const QString value = name == changedName ? changed : Quoted(part.toObject().value(u"value").toString());
        arguments << QStringLiteral("--form-string") << name + u'=' + value;
    }
    return arguments;
}

// The requests of each file together, files in the order they began, each file's in the
// order they came: the program sends several files at once, the curl loop one after the other.
QJsonArray GroupedByFile(const QJsonArray& requests, const std::function<QString(const QJsonObject&)>& fileOf) {
    QStringList order;
    QHash<QString, QJsonArray> byFile;
    for (const QJsonValue& value : requests) {
        const QString file = fileOf(value.toObject());
        if (!byFile.contains(file)) order << file;
        byFile[file].append(value);
    }
    QJsonArray grouped;
    for (const QString& file : order)
        for (const QJsonValue& value : byFile.value(file)) grouped.append(value);
    return grouped;
}

// The netdisk's file of a request: the path of its form (precreate, create) or its address.
QString BaiduFileOf(const QJsonObject& request) {
    if (request.value(u"route").toString() != u"superfile2") return Field(request, "path");
    const QString target = request.value(u"target").toString();
    return QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
}

// The drive's file of a request: init names it, the others carry the upload's key, which the
// commit names the file of.
std::function<QString(const QJsonObject&)> DingtalkFileOf(const QJsonArray& requests) {
    QHash<QString, QString> nameOfKey;
    for (const QJsonValue& value : requests)
        if (value[u"route"].toString() == u"dingtalk_commit")
            nameOfKey.insert(Body(value.toObject()).value(u"uploadKey").toString(),
                             Body(value.toObject()).value(u"name").toString());
    return [nameOfKey](const QJsonObject& request) {
        const QString route = request.value(u"route").toString();
        const QJsonObject body = Body(request);
        if (route == u"dingtalk_init")
            return body.value(u"option").toObject().value(u"preCheckParam").toObject().value(u"name").toString();
        if (route == u"oss_part") {
            const QString path = QUrl(request.value(u"target").toString()).path();
            return nameOfKey.value(path.section(u'/', -1));
        }
        return nameOfKey.value(body.value(u"uploadKey").toString());
    };
}

class FarLinkHttpsBench : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fake_.ApplyTo(setup_);
        ding_.ApplyTo(setup_);
        setup_.pickIntervalMs = 100;
        rows_ = BenchFigures::EnvInt("YINGCE_BENCH_HTTPS_ROWS", 20);
        for (int id = 1; id <= rows_; ++id) {
            const QString name = QStringLiteral("p%1.jpg").arg(id);
            for (const QString& file : Files(name)) BakFile(file, PatternBytes(kPictureBytes, qHash(file)));
            (id % 2 ? rowsA_ : rowsB_).append({.picfileid = id, .filename = name});
        }
    }
    void TearDown() override {
        ServiceTest::TearDown();  // the service goes first: it still calls its drivers
        baidu_.reset();
        dingtalk_.reset();
    }

    static QStringList Files(const QString& name) {
        return {name, QStringLiteral("l_") + name, QStringLiteral("s_") + name, QStringLiteral("m_") + name};
    }

    ServiceSettings Backup() const {
        ServiceSettings s;
        s.M_flag0 = 1;
        s.Bak_path = BakFolder();
        return s;
    }

    // Seconds from the switch to the last row done.
    double Drain(const ServiceSettings& settings, bool baidu) {
        AddAccountSet(3, QStringLiteral("A"), rowsA_);
        AddAccountSet(7, QStringLiteral("B"), rowsB_);
        WriteSettings(settings);
        if (baidu)
            WriteServiceKeys(ProgramFolder(), settings,
                             {u"B_N_access_token", u"B_N_refresh_token", u"B_N_expires_in", u"B_N_date_token"});
        serviceClock_ = &realClock_;
        CreateService({false, false, false});
        baidu_ = MakeBaiduLanes(setup_);
        dingtalk_ = MakeDingtalkLanes(setup_);
        Service().SetStoreDriver(StoreKind::Baidu, baidu_.get());
        Service().SetStoreDriver(StoreKind::Dingtalk, dingtalk_.get());
        QElapsedTimer timer;
        timer.start();
        SwitchOn();
        const bool drained =
            WaitUntil([&] { return sink_.EntriesOfKind(EntryKind::Success).size() == rows_; }, rows_ * 4 * 20'000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_TRUE(drained);
        SwitchOff();
        DestroyService();
        return seconds;
    }

    QString Curl() const { return QStringLiteral("curl -sS --fail --cacert ") + Quoted(fake_.CaFile()); }
    QString Url(const QString& target) const { return Quoted(fake_.BaseUrl() + target); }

    // precreate, then the parts and create on one connection; into the folder "curl".
    QString BaiduScript(const QJsonArray& requests) const {
        QString script = QStringLiteral("set -eu\n");
        for (const QJsonValue& value : requests) {
            const QJsonObject r = value.toObject();
            const QString route = r.value(u"route").toString();
            QString target = r.value(u"target").toString();
            target.replace(QStringLiteral("%2Ffar%2F"), QStringLiteral("%2Fcurl%2F"));
            const QString path = Field(r, "path");
            const QString curlPath = Quoted(QString(path).replace(QStringLiteral("/far/"), QStringLiteral("/curl/")));
            if (route == u"precreate") {
                script += QStringLiteral("answer=$(%1 %2 %3 %4)\n")
                              .arg(Curl(), HeaderArguments(r, true).join(u' '), Url(target),
                                   FormArguments(r, QStringLiteral("path"), curlPath).join(u' '));
                script += QStringLiteral("uploadid=$(printf '%s' \"$answer\" | jq -er .uploadid)\n");
                script += QStringLiteral("query_id=$(jq -rn --arg v \"$uploadid\" '$v|@uri')\n");
            } else if (route == u"superfile2") {
                const QString name =
                    QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
                const QString local = BakFolder() + QFileInfo(name).fileName();
                const QString part = r.value(u"parts").toArray().at(0).toObject().value(u"filename").toString();
                // The program's uploadid in the address gives way to the one curl was given.
                const QString logged =
                    QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("uploadid"), QUrl::FullyEncoded);
                const qsizetype at = target.indexOf(QStringLiteral("uploadid=") + logged) + 9;
                const QString address =
                    Url(target.left(at)) + QStringLiteral("\"$query_id\"") + Quoted(target.mid(at + logged.size()));
                script += QStringLiteral("%1 -o /dev/null %2 %3 -F %4 --next ")
                              .arg(Curl(), HeaderArguments(r, true).join(u' '), address,
                                   Quoted(QStringLiteral("file=@%1;filename=%2").arg(local, part)));
            } else if (route == u"create") {
                script += QStringLiteral("--fail --cacert %1 -o /dev/null %2 %3 %4\n")
                              .arg(Quoted(fake_.CaFile()), HeaderArguments(r, true).join(u' '), Url(target),
                                   FormArguments(r, QStringLiteral("path"), curlPath).join(u' '))
                              .replace(Quoted(Field(r, "uploadid")), QStringLiteral("\"$uploadid\""));
            }
        }
        return script;
    }

    // init, query, then the part and commit on one connection; each file as "curl-<name>".
    QString DingtalkScript(const QJsonArray& requests) const {
        QString script = QStringLiteral("set -eu\n");
        for (const QJsonValue& value : requests) {
            const QJsonObject r = value.toObject();
            const QString route = r.value(u"route").toString();
            const QString target = r.value(u"target").toString();
            QJsonObject body = Body(r);
            if (route == u"dingtalk_init") {
                QJsonObject option = body.value(u"option").toObject();
                QJsonObject check = option.value(u"preCheckParam").toObject();
                name_ = check.value(u"name").toString();
                folderId_ = check.value(u"parentId").toString();
                check.insert(u"name", QStringLiteral("curl-") + name_);
                option.insert(u"preCheckParam", check);
                body.insert(u"option", option);
                script += QStringLiteral("key=$(%1 %2 %3 --data-binary %4 | jq -er .uploadKey)\n")
                              .arg(Curl(), HeaderArguments(r, false).join(u' '), Url(target),
                                   Quoted(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
            } else if (route == u"dingtalk_query") {
                body.remove(u"uploadKey");
                script +=
                    QStringLiteral(
                        "info=$(%1 %2 %3 --data-binary \"$(jq -c --arg k \"$key\" '. + {uploadKey: $k}' <<< %4)\" "
                        "| jq -ec '.multipartHeaderSignatureInfos[0].headerSignatureInfo')\n")
                        .arg(Curl(), HeaderArguments(r, false).join(u' '), Url(target),
                             Quoted(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
            } else if (route == u"oss_part") {
                QStringList headers;
                for (const QString& h : HeaderArguments(r, false))
                    if (!h.contains(QStringLiteral("Authorization")) && !h.contains(QStringLiteral("x-oss-date")))
                        headers << h;
                script += QStringLiteral(
                              "%1 -o /dev/null %2 -H \"Authorization: $(jq -r .headers.Authorization <<< \"$info\")\" "
                              "-H \"x-oss-date: $(jq -r '.headers[\"x-oss-date\"]' <<< \"$info\")\" -T %3 "
                              "\"$(jq -r '.resourceUrls[0]' <<< \"$info\")\" --next ")
                              .arg(Curl(), headers.join(u' '), Quoted(BakFolder() + name_));
            } else if (route == u"dingtalk_commit") {
                body.remove(u"uploadKey");
                body.insert(u"name", QStringLiteral("curl-") + name_);
                script += QStringLiteral(
                              "--fail --cacert %1 -o /dev/null %2 %3 --data-binary \"$(jq -c --arg k \"$key\" "
                              "'. + {uploadKey: $k}' <<< %4)\"\n")
                              .arg(Quoted(fake_.CaFile()), HeaderArguments(r, false).join(u' '), Url(target),
                                   Quoted(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
            }
        }
        return script;
    }

    // From a file: the script of a backlog is longer than one argument may be.
    double CurlLoop(const QString& script) {
        const QString path = ProgramFolder() + QStringLiteral("/curl_loop.sh");
        EXPECT_TRUE(WriteFileBytes(path, script.toUtf8()));
        QProcess bash;
        bash.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        bash.start(QStringLiteral("/bin/bash"), {path});
        bash.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        EXPECT_EQ(bash.exitCode(), 0);
        return seconds;
    }

    // The program's uploads as the fake logged them, in order.
    QJsonArray Uploads(const QStringList& routes) const {
        QJsonArray uploads;
        for (const QJsonValue& request : fake_.Requests())
            if (routes.contains(request.toObject().value(u"route").toString())) uploads.append(request);
        return uploads;
    }

    void Print(const char* who, double seconds) const {
        const int files = rows_ * 4;
        std::printf("%-44s %8.1f s  %6.2f files/s\n", who, seconds, files / seconds);
        std::fflush(stdout);
    }

    void PrintBoth(const char* store, double program, const QJsonArray& uploads, const QString& script) {
        std::printf("%d rows of a %lld-byte picture and its three variants (%d files) in two account sets, to %s\n",
                    rows_, kPictureBytes, rows_ * 4, qPrintable(fake_.Host()));
        Print(qPrintable(QStringLiteral("the program to ") + QString::fromUtf8(store)), program);
        const double curl = CurlLoop(script);
        Print(qPrintable(QStringLiteral("curl, the same %1 requests").arg(uploads.size())), curl);
        std::printf("  the program at %.2f x the curl loop\n", curl / program);
        std::fflush(stdout);
    }

    SystemClock realClock_;
    HttpsFakeFixture fake_{FarOptions()};
    DingtalkFake ding_{fake_};
    std::unique_ptr<StoreDriver> baidu_;
    std::unique_ptr<StoreDriver> dingtalk_;
    int rows_ = 0;
    QList<PicRow> rowsA_;
    QList<PicRow> rowsB_;
    mutable QString name_;      // the file of the DingTalk requests being written
    mutable QString folderId_;  // the drive folder they go into
};

TEST_F(FarLinkHttpsBench, BacklogToTheNetdisk) {
    ServiceSettings s = Backup();
    ApplyBaiduLogin(s, fake_, QStringLiteral("code-far"));
    s.baidu.B_N_folder = QStringLiteral("far");
    const double program = Drain(s, true);
    const QJsonArray uploads =
        Uploads({QStringLiteral("precreate"), QStringLiteral("superfile2"), QStringLiteral("create")});
    PrintBoth("the netdisk", program, uploads, BaiduScript(GroupedByFile(uploads, BaiduFileOf)));
    EXPECT_EQ(fake_.BaiduFiles().size(), 2 * 4 * rows_);
}

TEST_F(FarLinkHttpsBench, BacklogToTheDrive) {
    ServiceSettings s = Backup();
    ApplyDingtalkLogin(s.dingtalk, QStringLiteral("far"));
    const double program = Drain(s, false);
    const QJsonArray uploads = Uploads({QStringLiteral("dingtalk_init"), QStringLiteral("dingtalk_query"),
                                        QStringLiteral("oss_part"), QStringLiteral("dingtalk_commit")});
    PrintBoth("the drive", program, uploads, DingtalkScript(GroupedByFile(uploads, DingtalkFileOf(uploads))));
    for (int id = 1; id <= rows_; ++id)
        for (const QString& file : Files(QStringLiteral("p%1.jpg").arg(id)))
            EXPECT_TRUE(ding_.FileIn(folderId_, QStringLiteral("curl-") + file).has_value()) << file.toStdString();
}

}  // namespace
