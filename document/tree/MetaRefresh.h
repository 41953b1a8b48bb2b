#pragma once

// MetaRefresh: the two parts of a refresh header ("5; url=next.html"): the delay and the URL
// text. The delay is whole seconds, clamped to 0 ... 24 hours: a page asking for more (or for
// a number that does not fit 32 bits) waits a day rather than wrapping round to an instant
// reload loop. The URL text is as written, without "url=" and quotes; empty when none.

#include "platform/toolbox/Types.h"

#include <vector>

struct MetaRefresh {
    static constexpr long kMaxDelay = 24 * 60 * 60;

    long delay = 0;
    std::vector<UniChar> url;  // zero-terminated; only the terminator when there is no URL

    static MetaRefresh Parse(const UniChar* content);
    bool HasURL() const { return url.size() > 1; }
};

// Whether a page standing for documentURL (its origin's address, TreeDocument::GetPageURL) may
// refresh to target (both URL texts): a page that did not come from a local file may not send
// the reader to a script, a local file or a data: URL.
bool MayRefreshTo(const char* documentURL, const char* target);

// Whether a URL text (leading white space skipped) starts with the scheme, given in lower case
// with its colon; case is ignored.
bool URLHasScheme(const char* url, const char* scheme);
