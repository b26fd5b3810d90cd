/*
 * Keeps a short record of the run that ended last: Of() boils an outcome down to it, Save() writes
 * it as JSON and Load() reads it back under the same keys. VerifyRun::Run calls Of() and Save()
 * once its locked part is over, so a run refused for an unreadable backup folder or a held lock
 * leaves the earlier record in place.
 */
#include "verify/VerifyLastRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/PrivateFiles.h"
#include "logs/LogWriter.h"
#include "verify/VerifySummary.h"

namespace {

const QString kLocation = QStringLiteral("Vfy_10001");

}  // namespace

QString VerifyLastRun::Path(const QString& programFolder) {
    return VerifyRun::ReportsFolder(programFolder) + QStringLiteral("/last-verification.json");
}

VerifyLastRun VerifyLastRun::Of(const VerifyOutcome& outcome, const QDateTime& endedAt) {
    VerifyLastRun last;
    last.endedAt = endedAt;
    last.finished = outcome.end == VerifyOutcome::End::Finished;
    last.allFine = outcome.AllFine();
    last.problems = VerifySummary::HasProblem(outcome.tally);
    last.headline = VerifySummary::Headline(outcome);
    // A failed run names no report. A stopped one can name its partial file:
    // ".../reports/a.csv.part" is kept as "a.csv.part".
    if (outcome.end != VerifyOutcome::End::Failed && !outcome.reportPath.isEmpty())
        last.reportName = QFileInfo(outcome.reportPath).fileName();
    return last;
}

void VerifyLastRun::Save(const QString& programFolder, const LogWriter& log) const {
    const QJsonObject json{{QStringLiteral("endedAt"), endedAt.toString(Qt::ISODateWithMs)},
                           {QStringLiteral("finished"), finished},
                           {QStringLiteral("allFine"), allFine},
                           {QStringLiteral("problems"), problems},
                           {QStringLiteral("headline"), headline},
                           {QStringLiteral("report"), reportName}};
    const QByteArray bytes = QJsonDocument(json).toJson();
    QDir().mkpath(VerifyRun::ReportsFolder(programFolder));
    SafeSaveFile file(Path(programFolder));
    // The commit is reached only when every byte was taken; a failed open or a short write falls
    // through to the error record instead.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return;
    log.WriteErrorLog(0, 0, -1, kLocation,
                      QStringLiteral("无法写入校验记录：%1（%2）").arg(Path(programFolder), file.errorString()));
}

std::optional<VerifyLastRun> VerifyLastRun::Load(const QString& programFolder) {
    QFile file(Path(programFolder));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    VerifyLastRun last;
    last.endedAt = QDateTime::fromString(json.value(u"endedAt").toString(), Qt::ISODateWithMs);
    // Serves as the check of the whole file: text that is not JSON gives an empty object, whose
    // endedAt is no valid time. Other absent keys just read as false or empty.
    if (!last.endedAt.isValid()) return std::nullopt;
    last.finished = json.value(u"finished").toBool();
    last.allFine = json.value(u"allFine").toBool();
    last.problems = json.value(u"problems").toBool();
    last.headline = json.value(u"headline").toString();
    last.reportName = json.value(u"report").toString();
    return last;
}
