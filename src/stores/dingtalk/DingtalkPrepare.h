#pragma once

#include <QString>

#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// Learns what an upload needs: the app's access token, the staff member's unionId, the
// organisation space and the storage folder at its root. Every value learned goes into the
// settings and into config.ini at once, so later runs skip the requests whose answer is
// known; only the token (by age) and the folder (every time) are asked again.
//
//   ids given? -> token missing, undated or older than 7200 s? -> DingtalkGetToken
//     -> userid given? -> unionId known? else DingtalkGetUnionId
//        -> space id known? else DingtalkEnsureSpace (DingtalkFindSpace, else create)
//        -> DingtalkCreateFolder (id and uuid of the folder)
//
// Each request catches its own failures, writes an error record with its location code
// and leaves the settings it would have learned as they were; only the token request's
// failure ends a preparation: Authorization (the service would not give a token, or gave
// nonsense), Network or Stopped as the request ended. A stop while a request runs ends it
// as Stopped.
class DingtalkPreparation {
public:
    static constexpr qint64 kTokenLifeSeconds = 7200;
    static inline const QString kSpaceMissing = QStringLiteral("空间不存在！");

    explicit DingtalkPreparation(DingtalkSession& session) : session_(session) {}

    // Done, Stopped, or a failure of its kind with the message that ends the store run.
    DingtalkOutcome DingtalkPrepare();

    // Done, or a failure of its kind with the message.
    DingtalkOutcome DingtalkGetToken();
    // The unionId learned, or empty.
    QString DingtalkGetUnionId();
    // Empty when the space was found on the first page (D_spaceid set), else kSpaceMissing.
    QString DingtalkFindSpace();
    // The id of a space it created, else empty.
    QString DingtalkEnsureSpace();
    // The folder's uuid, or empty.
    QString DingtalkCreateFolder();

private:
    bool TokenTooOld();
    void LearnUserSpaceAndFolder();
    QByteArray PostJson(const QString& url, const QByteArray& json);
    void Learn(QString& field, const QString& value, QStringView key);

    DingtalkSession& session_;
};
