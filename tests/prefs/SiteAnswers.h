#pragma once

// A configuration that gives a table of sites answers of their own (no images on a photo site,
// a banner rule and no pop-ups on a news site, cookies asked for on a shop, an old agent and no
// referrer, no style sheets), the table's URLs, and what the store answers for one of them as
// one line: the stores before an export and after an import are compared by these lines.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/settings/PrefsRecords.h"
#include "prefs/GlobalFilterManager.h"

// Adds the table's patterns to the configuration; false when a record was refused.
inline bool AddTravelPatterns(Configuration* ioConfig) {
    using GFM = GlobalFilterManager;
    bool stored = true;
    URLRef* images = GFM::AddURLRef(ioConfig, GFM::kEmbed, "http://*.photos.example/*", true);
    PrefsEmbed embed;
    GFM::GetPrefs(images, embed);
    embed.mShowImages = 0;
    embed.mSiteSwitch = 0;
    stored &= GFM::SetPrefs(images, embed);
    // A rule that blocks the banner on the news site.
    URLRef* ads = GFM::AddURLRef(ioConfig, GFM::kEmbed, "http://news.example/*", true);
    PrefsEmbed rules;
    GFM::GetPrefs(ads, rules);
    auto* rule = new PrefsEmbedURLRule;
    rule->mPattern = strdup("http://ads.example/*");
    rules.mURLRules = rule;
    stored &= GFM::SetPrefs(ads, rules);
    URLRef* popups = GFM::AddURLRef(ioConfig, GFM::kScript, "http://news.example/*", true);
    PrefsScript script;
    GFM::GetPrefs(popups, script);
    script.mOpenPopups = 0;
    stored &= GFM::SetPrefs(popups, script);
    URLRef* cookies = GFM::AddURLRef(ioConfig, GFM::kCookie, "http://*.shop.example/*", true);
    PrefsCookie cookie;
    GFM::GetPrefs(cookies, cookie);
    cookie.mAcceptMode = 2;
    stored &= GFM::SetPrefs(cookies, cookie);
    URLRef* network = GFM::AddURLRef(ioConfig, GFM::kNetwork, "http://old.example/*", true);
    PrefsNetwork agent;
    GFM::GetPrefs(network, agent);
    agent.mReferrer = 2;
    agent.mUserAgent = strdup("Old Agent/1.0");
    stored &= GFM::SetPrefs(network, agent);
    URLRef* display = GFM::AddURLRef(ioConfig, GFM::kDisplay, "http://plain.example/*", true);
    PrefsDisplay plain;
    GFM::GetPrefs(display, plain);
    plain.mStyleSheets = 0;
    stored &= GFM::SetPrefs(display, plain);
    return stored;
}

// The sites of the table; the sixth is none of the patterns'.
inline const std::vector<const char*>& TravelURLs() {
    static const std::vector<const char*> urls = {"http://www.photos.example/a.html",
                                                  "http://news.example/today",
                                                  "http://a.shop.example/",
                                                  "http://old.example/x",
                                                  "http://plain.example/",
                                                  "http://elsewhere.example/",
                                                  "https://news.example/today",
                                                  "http://photos.example/"};
    return urls;
}

// What the store answers for a site: images, the banner rule, pop-ups, cookies, referrer,
// agent and the display's style sheets, as one line.
inline std::string SiteAnswers(const char* inURL) {
    using GFM = GlobalFilterManager;
    PrefsEmbed embed;
    GFM::GetPreferences(inURL, embed);
    PrefsScript script;
    GFM::GetPreferences(inURL, script);
    PrefsCookie cookie;
    GFM::GetPreferences(inURL, cookie);
    PrefsNetwork network;
    GFM::GetPreferences(inURL, network);
    PrefsDisplay display;
    GFM::GetPreferences(inURL, display);
    const bool rule =
        GFM::ShowObject(PrefsEmbed::kImage, inURL, "http://ads.example/banner.gif", nullptr, 468, 60, embed);
    std::string line = std::string(inURL) + ": images " + std::to_string(embed.mShowImages) + ", banner " +
                       std::to_string(rule) + ", pop-ups " + std::to_string(script.mOpenPopups) + ", cookies " +
                       std::to_string(cookie.mAcceptMode) + ", referrer " + std::to_string(network.mReferrer) +
                       ", agent " + (network.mUserAgent ? network.mUserAgent : "-") + ", sheets " +
                       std::to_string(display.mStyleSheets);
    GFM::FreePreferences(embed);
    GFM::FreePreferences(network);
    return line;
}

// The answers for every site of the table.
inline std::vector<std::string> TravelAnswers() {
    std::vector<std::string> lines;
    for (const char* url : TravelURLs()) lines.push_back(SiteAnswers(url));
    return lines;
}
