/*
 * Turns the restore command line into a RestoreCommandLine and runs it. Parse prints nothing and
 * records a problem in the line's error; Run looks at that first, answers a faulty line with the
 * reason, the usage and exit code 2, and otherwise leaves the work and the exit code to a
 * RestoreSession.
 */
#include "app/RestoreCommand.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>
#include <cstring>

#include "app/RestoreSession.h"

namespace RestoreCommand {

namespace {

const QString kUsage = QStringLiteral(
    "用法：YingceHelper --restore [--account-set 账套编号] (--row 图文编号 … | --name 名称 | --missing) "
    "[--from 日期] [--to 日期] [--store ftp|baidu|dingtalk] [--target 文件夹] [--report 报告文件]");

// A bad text still yields a value, an invalid date, so the caller has to go by error and not by
// whether the optional is filled.
std::optional<QDate> DateOf(const QString& text, QString& error) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) error = QStringLiteral("日期应写作年-月-日（如2026-06-15）：") + text;
    return date;
}

std::optional<StoreKind> StoreOf(const QString& text, QString& error) {
    if (text == u"ftp") return StoreKind::Ftp;
    if (text == u"baidu") return StoreKind::Baidu;
    if (text == u"dingtalk") return StoreKind::Dingtalk;
    error = QStringLiteral("存储应为ftp、baidu或dingtalk：") + text;
    return std::nullopt;
}

bool AddRowIds(const QStringList& texts, QList<qint32>& ids, QString& error) {
    for (const QString& text : texts) {
        bool ok = false;
        const qint32 id = text.toInt(&ok);
        if (!ok) return error = QStringLiteral("图文编号不是数字：") + text, false;
        ids.append(id);
    }
    return true;
}

}  // namespace

bool Requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--restore") == 0) return true;
    return false;
}

RestoreCommandLine Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption restore(QStringLiteral("restore"));
    const QCommandLineOption set(QStringLiteral("account-set"), {}, QStringLiteral("ID"));
    const QCommandLineOption row(QStringLiteral("row"), {}, QStringLiteral("ID"));
    const QCommandLineOption name(QStringLiteral("name"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption missing(QStringLiteral("missing"));
    const QCommandLineOption from(QStringLiteral("from"), {}, QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), {}, QStringLiteral("DATE"));
    const QCommandLineOption store(QStringLiteral("store"), {}, QStringLiteral("STORE"));
    const QCommandLineOption target(QStringLiteral("target"), {}, QStringLiteral("FOLDER"));
    const QCommandLineOption report(QStringLiteral("report"), {}, QStringLiteral("FILE"));
    parser.addOptions({restore, set, row, name, missing, from, to, store, target, report});
    RestoreCommandLine line;
    // parse takes the first argument as the program's name and skips it, so the list must begin
    // with it.
    if (!parser.parse(arguments)) return line.error = parser.errorText(), line;
    const QStringList rest = parser.positionalArguments();
    // Bare arguments are accepted only as further row ids: "--row 12 13 14" gives the option the
    // value 12 and leaves 13 and 14 over, and together they become three ids.
    if (!rest.isEmpty() && !parser.isSet(row))
        return line.error = QStringLiteral("多余的参数：") + rest.join(u' '), line;
    if (!AddRowIds(parser.values(row) + rest, line.rowIds, line.error)) return line;
    line.name = parser.value(name);
    line.missing = parser.isSet(missing);
    // Counts the ways of choosing rows, of which exactly one is allowed: "--row 12 --missing"
    // makes 2 and no choice makes 0, both refused. The name counts when the option is given, even
    // with an empty value, so that case reaches its own message below.
    const int ways = int(!line.rowIds.isEmpty()) + int(parser.isSet(name)) + int(line.missing);
    if (ways != 1) return line.error = QStringLiteral("请给出--row、--name或--missing中的一个！"), line;
    if (parser.isSet(name) && line.name.isEmpty()) return line.error = QStringLiteral("--name的名称为空！"), line;
    // Starts true because the account set is optional; without the option toInt never runs.
    bool ok = true;
    if (parser.isSet(set)) line.accountSetId = parser.value(set).toInt(&ok);
    if (!ok) return line.error = QStringLiteral("账套编号不是数字：") + parser.value(set), line;
    // From here a bad value does not end the parsing. It only fills error, where a later bad value
    // replaces an earlier one, and Run refuses the line either way.
    if (parser.isSet(from)) line.from = DateOf(parser.value(from), line.error);
    if (parser.isSet(to)) line.to = DateOf(parser.value(to), line.error);
    if (parser.isSet(store)) line.store = StoreOf(parser.value(store), line.error);
    // Relative paths are resolved against the directory the command was started in, not the
    // program folder.
    if (parser.isSet(target)) line.targetFolder = QDir::current().absoluteFilePath(parser.value(target));
    if (parser.isSet(report)) line.reportPath = QDir::current().absoluteFilePath(parser.value(report));
    return line;
}

int Run(const RestoreCommandLine& line, const QString& programFolder, QTextStream& out, QTextStream& err) {
    // Checked before the session is made, so a faulty line opens nothing of the installation.
    if (!line.error.isEmpty()) {
        err << line.error << Qt::endl << kUsage << Qt::endl;
        return 2;
    }
    RestoreSession session(programFolder);
    return session.Run(line, out, err);
}

}  // namespace RestoreCommand
