#pragma once

// The six records of settings that the site settings can vary per URL pattern. The settings
// store holds one of each as the global default (Preferences::sDisplay and the others); the
// site-settings manager copies them for each URL. Fields are in the order of the record and
// carry their defaults; the comment of each names its settings-file key and its site key.
// Readers use the field names, never byte offsets. Flags are bytes, 1 meaning on.

#include "platform/toolbox/Types.h"

struct PrefsDisplay {
    UInt8 mUsePageColors = 1;     // 'Colo' 'DiSC'; cleared on screens without colour
    UInt8 mUsePageFonts = 1;      // 'Font' 'DiCF'
    UInt8 mUsePageFontSizes = 1;  // 'FonS' 'DiCS'
    UInt8 mUnderlineLinks = 2;    // 'UlLi' 'DiLU' mode 0 to 2
    UInt8 mBackgroundSounds = 1;  // 'Soun' 'DiBS'
    UInt8 mBlink = 1;             // 'Blin' 'DiBl'
    UInt8 mMarquee = 1;           // 'Marq' 'DiMa'
    UInt8 mStyleSheets = 1;       // 'STYL' 'DiSS'
    UInt8 mFrames = 1;            // 'Fram' 'DiFr'
    UInt8 mFrameBorders = 0;      // 'FrSz' 'DiRF'
    UInt8 mFrameScrolling = 0;    // 'FrSc' 'DiSF'
    UInt8 mAccessKeys = 0;        // 'AccK' 'DiSA'
    UInt8 mMetaRefresh = 1;       // 'Mrfr' 'DiMR'
};

// Rules of the embedded-object settings. The site-settings manager owns the chains of a
// per-site copy; the global record has none.
struct PrefsEmbedURLRule {
    UInt8 mEnabled = 1;
    UInt8 mAllow = 0;
    char* mPattern = nullptr;  // object URL wildcard pattern, owned
    SInt32 mHits = 0;
    PrefsEmbedURLRule* mNext = nullptr;
};

struct PrefsEmbedSizeRule {
    UInt8 mEnabled = 1;
    UInt8 mAllow = 0;
    SInt16 mWidth = 0;
    SInt16 mHeight = 0;
    SInt32 mHits = 0;
    PrefsEmbedSizeRule* mNext = nullptr;
};

struct PrefsEmbed {
    // Object kinds of the rules and of GlobalFilterManager::ShowObject.
    enum : SInt16 { kImage = 0, kFrame = 1, kPlugin = 2, kJava = 3 };

    UInt8 mShowImages = 1;                     // 'Fili' 'EmSI'
    UInt8 mShowBackgroundImages = 1;           // 'BGim' 'EmBI'
    UInt8 mImagesOwnDomainOnly = 0;            // 'IFoS' 'EmFI'
    UInt8 mShowFrames = 1;                     // 'IFrm' 'EmSF'
    UInt8 mFramesOwnDomainOnly = 0;            // 'IFiF' 'EmFF'
    UInt8 mShowPlugins = 1;                    // 'Plug' 'EmSP'
    UInt8 mPluginsOwnDomainOnly = 0;           // 'PluF' 'EmFP'
    UInt8 mShowJava = 1;                       // 'Java' 'EmSJ'; also needs a Java plug-in
    UInt8 mJavaOwnDomainOnly = 0;              // 'JavF' 'EmFJ'
    UInt8 mURLRulesJava = 1;                   // 'jUFi' 'EmUJ'
    UInt8 mURLRulesPlugins = 1;                // 'pUFi' 'EmUP'
    UInt8 mURLRulesFrames = 1;                 // 'fUFi' 'EmUF'
    UInt8 mURLRulesImages = 1;                 // 'iUFi' 'EmUI'
    PrefsEmbedURLRule* mURLRules = nullptr;    // 'EmY..'
    UInt8 mSizeRulesJava = 1;                  // 'jSFi' 'EmsJ'
    UInt8 mSizeRulesPlugins = 1;               // 'pSFi' 'EmsP'
    UInt8 mSizeRulesFrames = 1;                // 'fSFi' 'EmsF'
    UInt8 mSizeRulesImages = 1;                // 'iSFi' 'EmsI'
    PrefsEmbedSizeRule* mSizeRules = nullptr;  // 'EmX..'
    UInt8 mNameRulesImages = 1;                // 'iLFi'; no site key
    PrefsEmbedURLRule* mNameRules = nullptr;   // 'EmZ..': image-name patterns
    UInt8 mSiteSwitch = 1;                     // 'Emds': stored only in the site-settings file
    SInt32 mManagerData[3] = {0, 0, 0};        // kept by the site-settings manager
};

// Script versions are packed into 32 bits, one character a byte: the tens digit of the major
// number or 0, its units digit, then the minor number's characters (0 for none).
constexpr UInt32 kPackedVersion50 = 0x00350030;  // "5.0"
constexpr UInt32 kPackedVersion60 = 0x00360030;  // "6.0"
// A stored version of -1 stands for the running program's own version.
constexpr UInt32 kOwnVersion = 0xFFFFFFFF;

struct PrefsScript {
    UInt8 mRunScripts = 1;                     // 'JScr' 'ScEx'; per site, 2 or more means the global one
    UInt8 mIdentity = 1;                       // 'JSNa' 'ScId': 0 own, 1 and 2 built-in, 3 the user agent's
    UInt32 mVersion = kPackedVersion50;        // 'JSVi' 'ScVI' for identity 0
    UInt32 mVersionSecond = kPackedVersion50;  // 'JSVN' 'ScVN' for identity 1
    UInt32 mVersionThird = kPackedVersion60;   // 'JSVI' 'ScVM' for identity 2
    UInt8 mSwitches = 191;                     // 'JSLA' 'ScLv': eight switches, all but bit 6
    UInt8 mReadReferrer = 1;                   // 'JScR' 'ScRe'
    UInt8 mSetCookies = 1;                     // 'JScC' 'ScSC'
    UInt8 mReadCookies = 1;                    // 'JScc' 'ScGC'
    UInt8 mSetStatus = 1;                      // 'JScS' 'ScSt'
    UInt8 mHistory = 1;                        // 'JScH' 'ScHi'
    UInt8 mOpenWindows = 1;                    // 'JSco' 'ScWo': from a user action
    UInt8 mOpenPopups = 1;                     // 'JScO' 'ScWO': without a user action
    UInt8 mMoveWindows = 1;                    // 'JSWP' 'ScWS'
    UInt8 mFocusWindows = 1;                   // 'JSWS' 'ScWs'
    UInt8 mHideToolbars = 1;                   // 'JScT' 'ScHT'
    UInt8 mJavaAccess = 0;                     // 'JacO' 'ScJC'
    UInt8 mEngineFlag0 = 0;                    // 'JScM' 'ScMD': engine flag bit 0
    UInt8 mEngineFlag1 = 1;                    // 'JScN' 'ScND': engine flag bit 1
    UInt8 mContextMenuHandler = 0;             // 'JSCM' 'ScCM': a handler may suppress the menu
};

struct PrefsNetwork {
    UInt8 mReferrer = 0;         // 'Refr' 'NeRe'
    UInt8 mIdentity = 2;         // 'Agen' 'NeAg': built-in identity or the custom one
    char* mUserAgent = nullptr;  // 'AgNa' 'NeAN': owned; each per-site copy owns its own
};

struct PrefsCookie {
    UInt8 mSwitch = 0;            // 'CooS' 'C0SD': kept for the windows only
    UInt8 mSessionCookies = 0;    // 'Coos' 'C0AS': accept session cookies even when refusing
    UInt8 mRefuseOtherSites = 0;  // 'Cooi' 'C0II'
    UInt8 mAcceptMode = 4;        // 'CooA' 'C0Ac': 0, 1 refuse, 2 ask, 3 quietly, 4 accept, 5 session
};

// Eleven switches read by the parser and the page view; their meanings lie with them.
struct PrefsCompatibility {
    UInt8 mComF = 0;  // 'ComF' 'CoFB'
    UInt8 mComN = 0;  // 'ComN' 'CoNW'
    UInt8 mComW = 0;  // 'ComW' 'CoWT'
    UInt8 mComf = 0;  // 'Comf' 'CoPW'
    UInt8 mComs = 0;  // 'Coms' 'CoCS'
    UInt8 mComn = 0;  // 'Comn' 'CoNF'
    UInt8 mComI = 0;  // 'ComI' 'CoIB'
    UInt8 mComC = 0;  // 'ComC' 'CoTW'
    UInt8 mComc = 0;  // 'Comc' 'Cocs': switches the element list off
    UInt8 mComP = 0;  // 'ComP' 'CoCP': strict style-sheet parsing
    UInt8 mComA = 0;  // 'ComA' 'CoAL'
};

// A per-site copy of the network record owns its user-agent text: these make and release one.
void CopyPrefsNetwork(const PrefsNetwork& from, PrefsNetwork& to);
void FreePrefsNetwork(PrefsNetwork& record);
