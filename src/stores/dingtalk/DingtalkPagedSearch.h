#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class DingtalkSession;

// One paged listing of the DingTalk API: the drive's spaces, or the dentries of a folder.
struct DingtalkListing {
    QString path;       // e.g. "/v1.0/drive/spaces"
    QString query;      // of the first page, encoded, without nextToken
    QString arrayName;  // the member holding a page's entries ("spaces", "dentries")
};

// Looks for an entry in a listing, page after page: each page's nextToken asks for the next,
// an empty or absent one ends the listing.
//
// Only a listing read to its end may say that an entry is not there, so anything short of
// that throws and nothing is concluded from the pages read before it: an answer that is not
// a page of the listing (an error of any status, a throttled call, a gateway's HTML page), a
// line lost on any page, a listing that goes round in circles (a nextToken answered twice).
// Such a failure is the service's passing trouble, never the row's: ServiceRefusal of kind
// Network (Authorization when the answer refused the access token); a lost line throws its
// HttpTransportError, a stop HttpAborted or StopSignal.
std::optional<QJsonObject> DingtalkFindListed(DingtalkSession& session, const DingtalkListing& listing,
                                              const std::function<bool(const QJsonObject&)>& matches);
