#pragma once

// The site settings' network record for a request: the referrer policy and the user agent of
// the site a URL belongs to. The site settings live above the network code and install their
// answer here as they start; without them every URL gets the global record.

struct PrefsNetwork;

// Fills outRecord (freeing what it held) with the record for a URL text.
using SiteNetworkLookup = void (*)(const char* inURL, PrefsNetwork& outRecord);

// Null puts back the global record.
void SetSiteNetworkLookup(SiteNetworkLookup inLookup);

// The record for a URL text; the caller frees its text with FreePrefsNetwork.
void GetSiteNetwork(const char* inURL, PrefsNetwork& outRecord);
