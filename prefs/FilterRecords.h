#pragma once

// Helpers shared by the site settings' own files; not for other subsystems.

#include "foundation/settings/Preferences.h"
#include "prefs/GlobalFilterManager.h"

template <class R>
struct RecordPanel;
template <>
struct RecordPanel<PrefsDisplay> {
    static constexpr UInt16 kPanel = 1;
};
template <>
struct RecordPanel<PrefsEmbed> {
    static constexpr UInt16 kPanel = 2;
};
template <>
struct RecordPanel<PrefsScript> {
    static constexpr UInt16 kPanel = 3;
};
template <>
struct RecordPanel<PrefsNetwork> {
    static constexpr UInt16 kPanel = 4;
};
template <>
struct RecordPanel<PrefsCookie> {
    static constexpr UInt16 kPanel = 5;
};
template <>
struct RecordPanel<PrefsCompatibility> {
    static constexpr UInt16 kPanel = 6;
};

template <class R>
R& RecordOf(URLRef& ref);
template <>
inline PrefsDisplay& RecordOf(URLRef& r) {
    return r.mDisplay;
}
template <>
inline PrefsEmbed& RecordOf(URLRef& r) {
    return r.mEmbed;
}
template <>
inline PrefsScript& RecordOf(URLRef& r) {
    return r.mScript;
}
template <>
inline PrefsNetwork& RecordOf(URLRef& r) {
    return r.mNetwork;
}
template <>
inline PrefsCookie& RecordOf(URLRef& r) {
    return r.mCookie;
}
template <>
inline PrefsCompatibility& RecordOf(URLRef& r) {
    return r.mCompatibility;
}
template <class R>
const R& RecordOf(const URLRef& ref) {
    return RecordOf<R>(const_cast<URLRef&>(ref));
}

template <class R>
const R& GlobalRecord();
template <>
inline const PrefsDisplay& GlobalRecord() {
    return Preferences::sDisplay;
}
template <>
inline const PrefsEmbed& GlobalRecord() {
    return Preferences::sEmbed;
}
template <>
inline const PrefsScript& GlobalRecord() {
    return Preferences::sScript;
}
template <>
inline const PrefsNetwork& GlobalRecord() {
    return Preferences::sNetwork;
}
template <>
inline const PrefsCookie& GlobalRecord() {
    return Preferences::sCookies;
}
template <>
inline const PrefsCompatibility& GlobalRecord() {
    return Preferences::sCompatibility;
}

void FreeEmbedRules(PrefsEmbed& record);
void AppendRuleCopies(PrefsEmbedURLRule*& to, const PrefsEmbedURLRule* from);
void AppendRuleCopies(PrefsEmbedSizeRule*& to, const PrefsEmbedSizeRule* from);
// Gives a reference the global records (embed without rules, network with its own text).
void FillFromGlobal(URLRef& ref);
// A zero-filled configuration with its six numbered panels, not yet in the list.
Configuration* NewConfiguration();
// Puts a configuration into the list: priority 0 or 1 ahead of the configurations of a
// higher priority, anything else at the end.
void InsertConfiguration(Configuration* config, UInt8 priority);
