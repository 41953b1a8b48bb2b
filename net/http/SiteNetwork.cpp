/*
 * Answers GetSiteNetwork through one static function pointer; while that pointer is null, the
 * caller gets a copy of the preferences' global record.
 */
#include "net/http/SiteNetwork.h"

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"

namespace {

SiteNetworkLookup sLookup = nullptr;

}  // namespace

void SetSiteNetworkLookup(SiteNetworkLookup inLookup) { sLookup = inLookup; }

void GetSiteNetwork(const char* inURL, PrefsNetwork& outRecord) {
    if (sLookup != nullptr)
        sLookup(inURL, outRecord);
    else
        CopyPrefsNetwork(Preferences::sNetwork, outRecord);
}
