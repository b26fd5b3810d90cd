#pragma once

#include <QString>

#include "stores/dingtalk/DingtalkOutcome.h"

class DingtalkSession;

// Learns what an upload needs: the app's access token, the staff member's unionId, the
// organisation space and the storage folder at its root. Every value learned goes into the
// settings and into config.ini at once, so later runs skip the requests whose answer is
// known; only the token (by age) and the folder (every time) are asked again.
//
//   ids given? -> token missing, undated or within 10 minutes of its end? -> DingtalkGetToken
//     -> userid given? -> unionId known? else DingtalkGetUnionId
//        -> space id known? else DingtalkEnsureSpace (DingtalkFindSpace, else create)
//        -> DingtalkCreateFolder (id and uuid of the folder, the existing one returned)
//        -> a step's answer refused the token? -> renewed once, the steps once more
//
// Each request catches its own failures, writes an error record with its location code
// and leaves the settings it would have learned as they were; only the token request's
// failure ends a preparation: Authorization (the service would not give a token, or gave
// nonsense), Network or Stopped as the request ended. A stop while a request runs ends it
// as Stopped.
class DingtalkPreparation {
public:
    static constexpr qint64 kTokenLifeSeconds = 7200;  // when the token answer gave no expireIn
    static constexpr qint64 kTokenMarginSeconds = 600;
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
    // The folder's uuid, or empty. Asks for the folder of that name to be returned when it
    // exists: a folder is never overwritten.
    QString DingtalkCreateFolder();

    // After a step whose answer refused the access token: a new one, at most once per run.
    // True when there is a new token to try the step again with; otherwise failure (when
    // given) holds the token request's failure, or stays Done when nothing was asked.
    bool RenewRefusedToken(DingtalkOutcome* failure = nullptr);

private:
    bool TokenTooOld();
    void LearnUserSpaceAndFolder();
    QByteArray PostJson(const QString& url, const QByteArray& json);
    void Learn(QString& field, const QString& value, QStringView key);

    DingtalkSession& session_;
};
