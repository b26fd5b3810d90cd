/*
 * Turns the arguments of a verification run into a VerifyCommandLine and starts the session with
 * it. Parse does not print or throw on bad input but puts a text into error; Run must look at that
 * first, and prints it with the usage instead of making a session.
 */
#include "app/VerifyCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstring>

#include "app/VerifySession.h"

namespace VerifyCommand {

bool Requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--verify") == 0) return true;
    return false;
}

VerifyCommandLine Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption verify(QStringLiteral("verify"));
    const QCommandLineOption set(QStringLiteral("account-set"), {}, QStringLiteral("ID"));
    const QCommandLineOption deep(QStringLiteral("deep"));
    const QCommandLineOption sample(QStringLiteral("sample"), {}, QStringLiteral("PERCENT"));
    const QCommandLineOption report(QStringLiteral("report"), {}, QStringLiteral("FILE"));
    const QCommandLineOption requeue(QStringLiteral("requeue"));
    const QCommandLineOption restart(QStringLiteral("restart"));
    parser.addOptions({verify, set, deep, sample, report, requeue, restart});
    VerifyCommandLine line;
    // The comma operator sets the error and then returns the line, here and in the checks below;
    // options not yet read keep their defaults.
    if (!parser.parse(arguments)) return line.error = parser.errorText(), line;
    if (!parser.positionalArguments().isEmpty())
        return line.error = QStringLiteral("多余的参数：") + parser.positionalArguments().join(u' '), line;
    // Starts as true because an option that is not given never sets it. A bad account set returns
    // at once, so ok is true again for the sample.
    bool ok = true;
    if (parser.isSet(set)) line.accountSetId = parser.value(set).toInt(&ok);
    if (!ok) return line.error = QStringLiteral("账套编号不是数字：") + parser.value(set), line;
    if (parser.isSet(sample)) line.contentPercent = parser.value(sample).toInt(&ok);
    // Both ends are allowed: 0 and 100 pass, 101 and -1 fail, and so does a word, through ok.
    if (!ok || line.contentPercent < 0 || line.contentPercent > 100)
        return line.error = QStringLiteral("抽查比例应为0到100：") + parser.value(sample), line;
    // Comes after the sample, so `--sample 20 --deep` gives 100; a bad sample is still refused
    // with --deep present.
    if (parser.isSet(deep)) line.contentPercent = 100;
    // A relative name is fixed against the current folder now, so a later change of folder does
    // not move the report.
    if (parser.isSet(report)) line.reportPath = QDir::current().absoluteFilePath(parser.value(report));
    line.requeue = parser.isSet(requeue);
    line.restart = parser.isSet(restart);
    return line;
}

int Run(const VerifyCommandLine& line, const QString& programFolder, QTextStream& out, QTextStream& err) {
    if (!line.error.isEmpty()) {
        err << line.error << Qt::endl
            << QStringLiteral(
                   "用法：YingceHelper --verify [--account-set 账套编号] [--deep | --sample 百分比] "
                   "[--report 报告文件] [--requeue] [--restart]")
            << Qt::endl;
        return 2;
    }
    VerifySession session(programFolder);
    return session.Run(line, out, err);
}

}  // namespace VerifyCommand
