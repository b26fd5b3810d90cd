/*
 * Walks a listing with one GET per page until the predicate accepts an entry, a page without a
 * next token ends it, or something throws. An absent result is returned at a single place, after a
 * page that was parsed and gave no further token. The session sees a response before it is judged,
 * so TokenRefused is up to date when ThrowUnread picks the kind.
 */
#include "stores/dingtalk/DingtalkPagedSearch.h"

#include <QJsonArray>
#include <QSet>

#include "base/AppError.h"
#include "stores/FailureKind.h"
#include "stores/dingtalk/DingtalkJson.h"
#include "stores/dingtalk/DingtalkSession.h"

namespace {

[[noreturn]] void ThrowUnread(const DingtalkSession& session, const QString& reason) {
    throw ServiceRefusal(reason, session.TokenRefused() ? OutcomeKind::Authorization : OutcomeKind::Network);
}

// The answer as a page of the listing; throws unless it is one. The new API answers its
// errors with a "code" member, whatever the status.
QJsonObject Page(const DingtalkSession& session, const HttpResponse& response, const QString& arrayName) {
    const std::optional<QJsonObject> answer = DingtalkJson::Object(response.body);
    if (!response.IsSuccess() || !answer || answer->contains(u"code") || !answer->value(arrayName).isArray())
        ThrowUnread(session, QStringLiteral("HTTP %1 ").arg(response.statusCode) + session.Quoted(response.body));
    return *answer;
}

}  // namespace

std::optional<QJsonObject> DingtalkFindListed(DingtalkSession& session, const DingtalkListing& listing,
                                              const std::function<bool(const QJsonObject&)>& matches) {
    HttpClient& client = session.TClient();
    session.UseToken(client);
    QSet<QString> tokens;
    QString nextToken;
    for (int page = 1;; ++page) {
        if (session.StopRequested()) throw StopSignal();
        QString query = listing.query;
        if (!nextToken.isEmpty()) query += QStringLiteral("&nextToken=") + DingtalkSession::Encoded(nextToken);
        const HttpResponse response = client.Get(session.ApiUrl(listing.path, query));
        session.Answer(response);
        const QJsonObject answer = Page(session, response, listing.arrayName);
        // The first match ends the search at once; later pages are not requested, so a namesake
        // further on goes unseen.
        for (const QJsonValue& entry : answer.value(listing.arrayName).toArray())
            if (matches(entry.toObject())) return entry.toObject();
        const QString next = DingtalkJson::Text(answer.value(u"nextToken"));
        if (next.isEmpty()) return std::nullopt;
        // With answers a, b, a the third page throws: a was stored after page 1.
        if (tokens.contains(next))
            ThrowUnread(session, QStringLiteral("列表没有结束：第%1页的nextToken已经答过！").arg(page));
        tokens.insert(next);
        nextToken = next;
    }
}
