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
//        -> space id known? else DingtalkEnsureSpace: DingtalkFindSpace (every page of the
//           drive's spaces), created only when that listing was read to its end without it
//        -> DingtalkEnsureFolder: DingtalkFindFolder (every page of the space's root),
//           DingtalkCreateFolder only when that listing was read to its end without it
//        -> a step's answer refused the token? -> renewed once, the steps once more
//
// A restore makes no space or folder: one that a complete listing lacks ends the preparation
// as FolderAway, a failure that does not count against the row.
// A space or folder is never made on a listing that could not be read whole (throttled,
// refused, not JSON, a lost line, a later page that failed): its namesake would take the
// uploads, and restores would look for the files in it. Such a listing ends the preparation
// as a failure that does not count against the row, unless the folder is known already:
// the run then goes on with it.
//
// Each request catches its own failures, writes an error record with its location code
// and leaves the settings it would have learned as they were; a failure of the token
// request or of a listing ends a preparation: Authorization (the service would not give a
// token, or gave nonsense, or refused it), Network (a lost line, or a listing that could
// not be read to its end) or Stopped as the request ended. A stop while a request runs
// ends it as Stopped.
class DingtalkPreparation {
public:
    static constexpr qint64 kTokenLifeSeconds = 7200;  // when the token answer gave no expireIn
    static constexpr qint64 kTokenMarginSeconds = 600;

    // mayMake: a missing space or folder may be made (a backup, or the storage dialog's test,
    // which sends its file first). A restore never makes one: a folder that had to be made is
    // the wrong or a vanished one, and every row would be judged missing in it.
    DingtalkPreparation(DingtalkSession& session, bool mayMake) : session_(session), mayMake_(mayMake) {}

    // Done, Stopped, or a failure of its kind with the message that ends the store run.
    DingtalkOutcome DingtalkPrepare();

    // Done, or a failure of its kind with the message.
    DingtalkOutcome DingtalkGetToken();
    // The unionId learned, or empty.
    QString DingtalkGetUnionId();
    // Done with D_spaceid learned; NotOnStore when every page was read and no space has
    // that exact name; otherwise the failure that ends the preparation (recorded).
    DingtalkOutcome DingtalkFindSpace();
    // DingtalkFindSpace, and a new space when it says NotOnStore. Done also when the
    // creation failed (D_spaceid stays empty, recorded); a failure only as the listing's.
    DingtalkOutcome DingtalkEnsureSpace();
    // Done with D_folderid and D_folderuid learned from the FOLDER of that name in the
    // space's root; NotOnStore when every page was read without it; otherwise a failure
    // (recorded).
    DingtalkOutcome DingtalkFindFolder();
    // DingtalkFindFolder, and DingtalkCreateFolder when it says NotOnStore. A listing that
    // failed is the preparation's failure while the folder is not known yet; a known folder
    // is used as it is.
    DingtalkOutcome DingtalkEnsureFolder();
    // The folder's uuid, or empty. Asks for the folder of that name to be returned when it
    // exists: a folder is never overwritten.
    QString DingtalkCreateFolder();

    // After a step whose answer refused the access token: a new one, at most once per run.
    // True when there is a new token to try the step again with; otherwise failure (when
    // given) holds the token request's failure, or stays Done when nothing was asked.
    bool RenewRefusedToken(DingtalkOutcome* failure = nullptr);

private:
    bool TokenTooOld();
    DingtalkOutcome LearnUserSpaceAndFolder();
    // A listing that could not be read: recorded under the code, the preparation's failure.
    DingtalkOutcome ListingFailure(const QString& code, const QString& what, const std::exception& e);
    // A restore's space or folder that a complete listing lacks: recorded, FolderAway.
    DingtalkOutcome NotMadeInRestore(const QString& code, const QString& what, const QString& name);
    QByteArray PostJson(const QString& url, const QByteArray& json);
    void Learn(QString& field, const QString& value, QStringView key);

    DingtalkSession& session_;
    bool mayMake_ = true;
};
