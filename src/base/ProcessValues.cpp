/*
 * Builds the names and texts that other parts read from the shared values. InitGlobalNames has to
 * run before the connection-definition names are used, as they are empty until then.
 */
#include "base/ProcessValues.h"

#include <QDateTime>
#include <QUuid>

ProcessValues::ProcessValues() = default;

void ProcessValues::InitGlobalNames(const QString& label, const QString& line, const QString& address) {
    // Comes first because the three definition names below begin with it. Another call makes a new
    // stamp and so changes all three.
    runStamp = MakeRunStamp();
    connectingWaitText = QStringLiteral("正在连接数据库，请稍候......");
    loadingWaitText = QStringLiteral("正在加载数据，请稍候......");
    copyrightLabel = label;
    copyrightLine = line;
    webAddress = address;
    const QString version = VersionText();
    profileDefName = runStamp + u'_' + QStringLiteral("Pool_Srv_DBCfg_") + version;
    systemDefName = runStamp + u'_' + QStringLiteral("Pool_Srv_SysDB_") + version;
    connectionDefPrefix = runStamp + u'_' + QStringLiteral("Pool_Srv_ActDB_") + version + u'_';
}

// One decimal is kept even for a whole number: 2 gives "2.0".
QString ProcessValues::VersionText() const { return QString::number(productVersion, 'f', 1); }

QString ProcessValues::ApplicationTitle() const { return productTitle + VersionText(); }

QString ProcessValues::VersionLabel() const {
    return QStringLiteral("V%1(Build%2)%3[A%4-S%5]")
        .arg(VersionText())
        .arg(buildNumber)
        .arg(editionText)
        .arg(releaseCounterA)
        .arg(releaseCounterS);
}

// Date and time come from one clock reading, so they cannot fall on two sides of midnight.
QString MakeRunStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    // Id128 gives 32 hex digits without braces or dashes, so the first 19 are all digits: 8 + 1 +
    // 9 + 1 + 19 = 38.
    QString guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return now.toString(QStringLiteral("yyyyMMdd")) + u'_' + now.toString(QStringLiteral("HHmmsszzz")) + u'_' +
           guid.left(19);
}
