#pragma once

// The single-bit state of a Document, kept in its mFlags; the class takes the names in with
// `using enum`, so its code says kLoading, not DocumentFlags::kLoading.

#include "platform/toolbox/Types.h"

namespace DocumentFlags {

enum Flag : UInt32 {
    kAlive = 1u << 0,
    kBeingRemoved = 1u << 1,
    kActsAsTopLevel = 1u << 4,
    kDetached = 1u << 5,
    kPrinting = 1u << 6,
    kKioskRootPage = 1u << 7,
    kLoading = 1u << 8,
    kParsing = 1u << 9,
    kLoadComplete = 1u << 10,
    kKeepDocumentID = 1u << 11,
    kStoppedByUser = 1u << 12,
    kUserChosenEncoding = 1u << 13,
    kCharsetKnown = 1u << 14,
    kSecure = 1u << 15,
    kURLSetForLoad = 1u << 16,
    kFileStarted = 1u << 17,
    kDownloadHoldsCount = 1u << 18,
    kDataArrived = 1u << 19,
    kRequestCancelled = 1u << 20,
    kBuildingInternalPage = 1u << 21,
    kStoppingForNewLoad = 1u << 22,
    kCSSReflowPending = 1u << 23,
    kHeadComplete = 1u << 24,
    kUserChoseStyleSheet = 1u << 25,
    kXHTMLDocument = 1u << 26,
    kStrict = 1u << 27,
    kServedAsXHTML = 1u << 28,
    kBodySeen = 1u << 29,
    kSuspendedByLoader = 1u << 30,
    kHistoryMove = 1u << 31,
};

}  // namespace DocumentFlags
