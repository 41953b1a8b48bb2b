// Whose scripts may reach a document. Each page has one origin value (SecurityOrigin), set
// when its page starts (Document::StartFile) and copied, at that moment and never later, by
// the pages that take another's: about:blank and a frame without a page from the page that
// made them or sent them there, a javascript: URL's result from the page it ran in. Nothing
// here walks to an opener or parent to find an origin: what they show now is not what made
// this page.
//
// document.domain relaxes the comparison only between two documents that both set it, to the
// same value under the same scheme: a page that shortens its own domain does not thereby reach
// every other page of that domain, and a public suffix ("com", "co.uk") is never a domain.

#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"

bool Document::SameOriginCheckOn() { return Preferences::sJScriptSameDomain != 0; }

bool Document::CheckSameOrigin(Document* requester, Document* target) {
    if (!SameOriginCheckOn()) return true;
    if (requester == nullptr || target == nullptr) return false;
    return requester == target || requester->mOrigin.MayScript(target->mOrigin);
}

bool Document::CheckSameOrigin(const SecurityOrigin& requester, Document* target) {
    if (!SameOriginCheckOn()) return true;
    return target != nullptr && requester.MayScript(target->mOrigin);
}

bool Document::CheckSameOriginURL(Document* requester, CURL& url) {
    if (!SameOriginCheckOn()) return true;
    return requester != nullptr && requester->mOrigin.MayRead(url);
}
