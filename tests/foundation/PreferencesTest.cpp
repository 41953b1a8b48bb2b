/*
 * Pins two properties of the settings file: the bytes each compiled default is saved as, and the
 * order in which the records are written. A global test environment saves the untouched settings
 * once before the first test, and the defaults test parses that snapshot and compares it with a
 * hand-typed table. The order test fills the lists, saves again and compares the keys with a
 * second hand-typed table. Both work on the static members of Preferences, so the snapshot has to
 * be taken before a test changes them.
 */
#include <gtest/gtest.h>

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "tests/foundation/PreferencesTestSupport.h"
#include "platform/files/FSSpec.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Endian.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace PreferencesTestSupport;

namespace {

// The order in which the settings file is written, typed once from the file's description
// and kept apart from Preferences.def on purpose: it checks that list. Marks: "*" one record
// per list entry (the tests give each list one entry), "3" three records per search engine,
// "@" a stored-credential group of four records, "!" never written here (the form contents
// live in the keychain).
const char* const kSaveOrder[] = {
    "Coms",  "ComF",  "ComN", "ComW",  "Comf",  "Comn", "ComI", "ComC",  "Comc",  "ComP",  "ComA",  "STYL",  "Blin",
    "Marq",  "Font",  "FonS", "Fram",  "FrSz",  "FrSc", "AccK", "Colo",  "Soun",  "UlLi",  "Refr",  "Agen",  "AgNa",
    "SSLc",  "CooA",  "CooS", "Coos",  "Cooi",  "JSVi", "JSVN", "JSVI",  "JScR",  "JScC",  "JScc",  "JScS",  "JScr",
    "JSNa",  "JSLA",  "JacO", "JScH",  "JScT",  "JSWP", "JSco", "JScO",  "JSWS",  "JScM",  "JScN",  "JSCM",  "Fili",
    "BGim",  "IFoS",  "IFrm", "IFiF",  "Plug",  "PluF", "Java", "JavF",  "iLFi",  "pUFi",  "fUFi",  "jUFi",  "iUFi",
    "iSFi",  "jSFi",  "pSFi", "fSFi",  "FntS",  "FnSS", "FnTT", "FnFa",  "FnCu",  "*FrmU", "*FrmS", "*FrGU", "!FrSU",
    "FrSA",  "3InSr", "KeyC", "@Auth", "Xqtr",  "beta", "shAn", "Help",  "ColB",  "ColT",  "ColL",  "ColV",  "ColA",
    "SDPI",  "CSSd",  "Sdpi", "sdiC",  "DBoF",  "DBor", "Mrfr", "PluM",  "AniM",  "IftW",  "UauC",  "UaCS",  "UauH",
    "Uauh",  "UauI",  "UauS", "UauE",  "FauC",  "SrcT", "SrcC", "SrcE",  "Srce",  "*Srck", "*IDNw", "IDNs",  "PrLF",
    "FrMa",  "FTPM",  "Form", "sPrg",  "JaSA",  "JaSD", "JaAA", "JaAD",  "Jave",  "JavE",  "JavJ",  "JavV",  "JavR",
    "JavL",  "HLCh",  "HLTi", "HLTU",  "HLCo",  "HLOW", "HLSo", "HLsP",  "HLNo",  "HLrm",  "HLlo",  "HLMr",  "HLMp",
    "mErr",  "mWar",  "mHin", "ERef",  "EPro",  "EBBE", "EuDT", "DLSt",  "DLOn",  "DLIM",  "DLEM",  "DLSo",  "DLAp",
    "DLWS",  "DLDe",  "DLFi", "DLFL",  "DLDS",  "DL1C", "DL2C", "DL3C",  "DL4C",  "DL5C",  "DL6C",  "DL1E",  "DL2E",
    "DL3E",  "DL4E",  "DL5E", "DL6E",  "DLPa",  "DLde", "DLzc", "DLpp",  "DLre",  "DLow",  "DLcw",  "lang",  "*Path",
    "*CSSP", "CPat",  "CSiz", "CSkf",  "CDel",  "CAge", "CAgV", "CChV",  "CCnI",  "CChU",  "CChe",  "ICSi",  "HCSi",
    "HCDe",  "CooE",  "HEdS", "HEdP",  "wiSt",  "PrHT", "PrHS", "PrFT",  "PrMT",  "PrFI",  "AutS",  "SCoB",  "SCoT",
    "SCoH",  "SCoC",  "SCoS", "SCoU",  "SrFn",  "SrFS", "SUBr", "SnBh",  "SUDM",  "SUHo",  "SUHi",  "GUoW",  "TbST",
    "TbTW",  "TbOB",  "TbWT", "TPre",  "TbCC",  "SUSW", "Wius", "MCnu",  "MCre",  "MCdl",  "MCon",  "PRfp",  "PRfi",
    "PRfr",  "Home",  "Srch", "OffM",  "OffS",  "OfSs", "CkFl", "SowM",  "TBDe",  "TBTB",  "TBUR",  "TBfv",  "TBLi",
    "TBst",  "LgIc",  "Tabs", "sAFd",  "navi",  "cqui", "Pref", "FnSi",  "FnSI",  "Fenc",  "FnST",  "FnSH",  "FenD",
    "Prox",  "ProF",  "Prof", "APrx",  "HTTP",  "Conn", "JSTo", "JSTO",  "JScd",  "JSso",  "PLFl",  "PLbt",  "PrtC",
    "PrBC",  "PrtF",  "IcnS", "MsWl",  "PrtT",  "PrtD", "PrtS", "Prts",  "PrtU",  "PrtP",  "PrtB",  "CMst",  "CMdl",
    "CMpg",  "CMfr",  "CMli", "CMim",  "CMbi",  "CMja", "CMov", "CMal",  "CMfb",  "CMsy",  "CMhp",  "CMhl",  "CMcb",
    "CMsp",  "CMsv",  "CMfi", "CMpr",  "CMop",  "CMrl", "CMdw", "CMsr",  "CMsc",  "ImDC",  "SPFm",  "FiSO",  "KiSB",
    "KiNB",  "KiFB",  "KiSL", "KiLB",  "KiUf",  "KiHC", "KiLF", "KiTo",  "KiTT",  "KioT",  "KioO",  "Kios",  "Kioi",
    "KioL",  "KioI",  "KioH", "KioU",  "KiRH",  "KiRU", "KioS", "Kiom",  "KioF",  "KioM",  "KiPw",  "UpdC",  "UpdD",
    "UpdU",  "UpdR",  "ValH",  "ValC",  "BIcn", "BICN",  "*PlgS", "TbCo", "TbCO", "*UCrt", "*BCrt", "*BCrF", "LWHT",  "LWHD",  "LWHU",
    "LWHt",  "LWHo",  "LWCT", "LWCD",  "LWCN",  "LWCV", "LWCP", "LWCE",  "LWCS",  "LWCd",  "LWCo",  "LWhT",  "LWhU",
    "LWhC",  "LWhc",  "LWhM", "LWhK",  "LWht",  "LWho", "FLUw", "FLMw",  "FLmw",  "FLSw",  "FLRw",  "FLDw",  "FLho",
    "LWDT",  "LWDU",  "LWDC", "LWDc",  "LWDS",  "LWDt", "LWDo", "LWFT",  "FMEx",  "FMan",  "FMdl",  "CBsu",  "CBps",
    "CBdi",  "CBty",  "DNSc", "EMad",  "SMTP",
};

// Compiled defaults, typed from the settings' tables: key, encoding (b byte, s short,
// S ushort, l long, L ulong, f float, c colour, p pstring) and value.
struct DefaultCase {
    // Case counts in a key: FnSi and FnSI are two different records with different defaults.
    const char* key;
    // Fixes the width of the record: one byte for b, two for s and S, four for l, L and f, six for
    // c. For p it is a length byte plus the text, or nothing at all when the text is empty.
    char encoding;
    // Kept as text and parsed by Expected according to the encoding. Numbers are decimal except
    // under L, which also takes a 0x prefix, and f has the one special spelling "4/3".
    const char* value;
};

// The order of the rows is free, because the test looks each record up by key. Each key listed
// must be written even when the settings lists are empty, or the test stops at that row. A changed
// default needs its row changed by hand, as nothing here is derived from the settings code.
const DefaultCase kDefaults[] = {
    {"Colo", 'b', "1"},
    {"Font", 'b', "1"},
    {"FonS", 'b', "1"},
    {"UlLi", 'b', "2"},
    {"Soun", 'b', "1"},
    {"Blin", 'b', "1"},
    {"Marq", 'b', "1"},
    {"STYL", 'b', "1"},
    {"Fram", 'b', "1"},
    {"FrSz", 'b', "0"},
    {"FrSc", 'b', "0"},
    {"AccK", 'b', "0"},
    {"Mrfr", 'b', "1"},
    {"Fili", 'b', "1"},
    {"BGim", 'b', "1"},
    {"IFoS", 'b', "0"},
    {"IFrm", 'b', "1"},
    {"IFiF", 'b', "0"},
    {"Plug", 'b', "1"},
    {"PluF", 'b', "0"},
    {"Java", 'b', "1"},
    {"JavF", 'b', "0"},
    {"jUFi", 'b', "1"},
    {"pUFi", 'b', "1"},
    {"fUFi", 'b', "1"},
    {"iUFi", 'b', "1"},
    {"jSFi", 'b', "1"},
    {"pSFi", 'b', "1"},
    {"fSFi", 'b', "1"},
    {"iSFi", 'b', "1"},
    {"iLFi", 'b', "1"},
    {"JScr", 'b', "1"},
    {"JSNa", 'b', "1"},
    {"JSVi", 'L', "0x00350030"},
    {"JSVN", 'L', "0x00350030"},
    {"JSVI", 'L', "0x00360030"},
    {"JSLA", 'b', "191"},
    {"JScR", 'b', "1"},
    {"JScC", 'b', "1"},
    {"JScc", 'b', "1"},
    {"JScS", 'b', "1"},
    {"JScH", 'b', "1"},
    {"JSco", 'b', "1"},
    {"JScO", 'b', "1"},
    {"JSWP", 'b', "1"},
    {"JSWS", 'b', "1"},
    {"JScT", 'b', "1"},
    {"JacO", 'b', "0"},
    {"JScM", 'b', "0"},
    {"JScN", 'b', "1"},
    {"JSCM", 'b', "0"},
    {"Refr", 'b', "0"},
    {"Agen", 'b', "2"},
    {"CooS", 'b', "0"},
    {"Coos", 'b', "0"},
    {"Cooi", 'b', "0"},
    {"CooA", 'b', "4"},
    {"Xqtr", 'b', "1"},
    {"shAn", 'b', "1"},
    {"ColB", 'c', "65535 65535 65535"},
    {"ColT", 'c', "0 0 0"},
    {"ColL", 'c', "0 0 52428"},
    {"ColV", 'c', "52428 0 52428"},
    {"ColA", 'c', "65535 0 0"},
    {"SDPI", 'f', "4/3"},
    {"CSSd", 's', "0"},
    {"Sdpi", 'b', "1"},
    {"sdiC", 's', "100"},
    {"DBoF", 'b', "0"},
    {"DBor", 'b', "8"},
    {"PluM", 's', "1"},
    {"AniM", 'b', "3"},
    {"IftW", 'b', "0"},
    {"mErr", 'S', "500"},
    {"mWar", 'S', "250"},
    {"mHin", 'S', "50"},
    {"ERef", 'b', "3"},
    {"EPro", 'b', "1"},
    {"EBBE", 'b', "1"},
    {"EuDT", 'b', "1"},
    {"HEdS", 'b', "2"},
    {"SCoB", 'c', "65535 65535 65535"},
    {"SCoT", 'c', "0 0 0"},
    {"SCoH", 'c', "0 0 39321"},
    {"SCoC", 'c', "39321 0 0"},
    {"SCoS", 'c', "0 39321 0"},
    {"SCoU", 'b', "1"},
    {"SrFS", 'b', "12"},
    {"FnSi", 'b', "16"},
    {"FnSI", 'b', "9"},
    {"Fenc", 'b', "1"},
    {"FnST", 'b', "1"},
    {"FnSH", 'b', "0"},
    {"FenD", 'b', "0"},
    {"MsWl", 's', "3"},
    {"ImDC", 'b', "0"},
    {"FiSO", 'b', "1"},
    {"SSLc", 'b', "6"},
    {"KeyC", 'b', "1"},
    {"IDNs", 'b', "1"},
    {"PrLF", 'b', "1"},
    {"FrMa", 'b', "1"},
    {"FTPM", 'b', "0"},
    {"Form", 'b', "0"},
    {"sPrg", 'b', "4"},
    {"JaSA", 'b', "1"},
    {"JaSD", 'b', "1"},
    {"JaAA", 'b', "1"},
    {"JaAD", 'b', "1"},
    {"Jave", 'b', "0"},
    {"JavE", 'b', "0"},
    {"JavJ", 'b', "1"},
    {"JavV", 'b', "3"},
    {"JavR", 'b', "2"},
    {"JavL", 'b', "2"},
    {"CSiz", 'l', "31457280"},
    {"CSkf", 'l', "10485760"},
    {"CDel", 'b', "0"},
    {"CAge", 'b', "3"},
    {"CAgV", 'S', "3"},
    {"CChV", 'S', "3"},
    {"CCnI", 'b', "0"},
    {"CChU", 'b', "3"},
    {"CChe", 'b', "3"},
    {"ICSi", 'l', "5242880"},
    {"CooE", 'b', "0"},
    {"PrHT", 'b', "1"},
    {"PrHS", 'b', "1"},
    {"PrFT", 'b', "1"},
    {"PrMT", 'b', "0"},
    {"PrFI", 'b', "1"},
    {"AutS", 'b', "0"},
    {"MCnu", 'b', "8"},
    {"MCre", 'b', "4"},
    {"MCdl", 'b', "4"},
    {"MCon", 'b', "1"},
    {"PRfi", 'b', "0"},
    {"PRfr", 'b', "1"},
    {"OffM", 'b', "0"},
    {"OffS", 'b', "0"},
    {"OfSs", 'b', "0"},
    {"Prox", 'b', "1"},
    {"ProF", 'b', "0"},
    {"Prof", 'b', "1"},
    {"HTTP", 'b', "1"},
    {"Conn", 'b', "0"},
    {"JSTo", 'b', "1"},
    {"JSTO", 'S', "15"},
    {"JScd", 'b', "1"},
    {"JSso", 'b', "1"},
    {"CBsu", 'b', "0"},
    {"CBps", 's', "50"},
    {"CBdi", 's', "0"},
    {"CBty", 's', "511"},
    {"DNSc", 'b', "1"},
    {"beta", 's', "0"},
    {"HLCh", 'b', "3"},
    {"HLTi", 'S', "7"},
    {"HLTU", 'b', "3"},
    {"HLCo", 'b', "0"},
    {"HLOW", 'b', "0"},
    {"HLSo", 'b', "1"},
    {"HLNo", 'b', "2"},
    {"HLrm", 'b', "1"},
    {"HLlo", 'b', "1"},
    {"HLMr", 'S', "2"},
    {"HLMp", 'b', "3"},
    {"DLSt", 'b', "1"},
    {"DLOn", 'b', "1"},
    {"DLIM", 'b', "1"},
    {"DLEM", 'b', "0"},
    {"DLSo", 'b', "0"},
    {"DLAp", 'b', "0"},
    {"DLWS", 'b', "0"},
    {"DLDe", 'l', "4"},
    {"DLFi", 'l', "500"},
    {"DLFL", 'l', "0"},
    {"DLDS", 'l', "2621440"},
    {"DL1C", 'b', "1"},
    {"DL2C", 'b', "1"},
    {"DL3C", 'b', "1"},
    {"DL4C", 'b', "1"},
    {"DL5C", 'b', "1"},
    {"DL6C", 'b', "1"},
    {"DLde", 'b', "2"},
    {"DLzc", 'b', "1"},
    {"DLpp", 'b', "1"},
    {"DLre", 'b', "0"},
    {"DLow", 'b', "1"},
    {"DLcw", 'b', "0"},
    {"HCSi", 'S', "100"},
    {"HCDe", 'b', "0"},
    {"CkFl", 'b', "0"},
    {"SowM", 'b', "1"},
    {"TBDe", 'b', "1"},
    {"UpdC", 'L', "0"},
    {"UpdD", 'b', "1"},
    {"LWHT", 's', "300"},
    {"LWHD", 's', "135"},
    {"LWHU", 's', "250"},
    {"LWHt", 'b', "0"},
    {"LWHo", 'p', ""},
    {"LWCT", 'b', "1"},
    {"LWCD", 's', "150"},
    {"LWCN", 's', "100"},
    {"LWCV", 's', "200"},
    {"LWCP", 's', "-100"},
    {"LWCE", 's', "150"},
    {"LWCS", 's', "-100"},
    {"LWCd", 's', "150"},
    {"LWCo", 'p', ""},
    {"LWhT", 's', "300"},
    {"LWhU", 's', "200"},
    {"LWhC", 's', "75"},
    {"LWhc", 's', "-135"},
    {"LWhM", 's', "135"},
    {"LWhK", 's', "-300"},
    {"LWht", 'b', "1"},
    {"LWho", 'p', ""},
    {"FLUw", 's', "500"},
    {"FLMw", 's', "90"},
    {"FLmw", 's', "130"},
    {"FLSw", 's', "80"},
    {"FLRw", 's', "50"},
    {"FLDw", 's', "70"},
    {"FLho", 'p', ""},
    {"LWDT", 's', "150"},
    {"LWDU", 's', "200"},
    {"LWDC", 's', "135"},
    {"LWDc", 's', "150"},
    {"LWDS", 's', "150"},
    {"LWDt", 'b', "1"},
    {"LWDo", 'p', ""},
    {"LWFT", 'b', "1"},
    {"FMEx", 'b', "0"},
    {"FMan", 'b', "1"},
    {"UauC", 'b', "1"},
    {"UaCS", 'b', "1"},
    {"UauH", 'b', "1"},
    {"Uauh", 'b', "0"},
    {"UauI", 'b', "1"},
    {"UauS", 'p', "www"},
    {"UauE", 'p', "com"},
    {"SrcT", 'b', "0"},
    {"SrcC", 'b', "1"},
    {"SrcE", 'b', "1"},
    {"Srce", 'b', "1"},
    {"wiSt", 'b', "1"},
    {"SUBr", 'b', "1"},
    {"SnBh", 'b', "0"},
    {"SUDM", 'b', "0"},
    {"SUHo", 'b', "0"},
    {"SUHi", 'b', "0"},
    {"GUoW", 'b', "0"},
    {"TbST", 'b', "0"},
    {"TbTW", 'b', "0"},
    {"TbOB", 'b', "0"},
    {"TbWT", 'b', "1"},
    {"TPre", 'b', "1"},
    {"TbCC", 'b', "0"},
    {"SUSW", 'b', "0"},
    {"Wius", 'f', "0.8"},
    {"TBTB", 'b', "0"},
    {"TBUR", 'b', "1"},
    {"TBfv", 'b', "1"},
    {"TBLi", 'b', "0"},
    {"TBst", 'b', "1"},
    {"LgIc", 'b', "1"},
    {"Tabs", 'b', "1"},
    {"sAFd", 'b', "1"},
    {"navi", 'b', "1"},
    {"cqui", 'b', "0"},
    {"Pref", 'b', "0"},
    {"PLFl", 'S', "65535"},
    {"PrtC", 'b', "0"},
    {"PrBC", 'b', "0"},
    {"PrtF", 'b', "0"},
    {"IcnS", 's', "3"},
    {"PrtT", 'b', "1"},
    {"PrtD", 'b', "1"},
    {"PrtS", 'b', "1"},
    {"Prts", 'b', "0"},
    {"PrtU", 'b', "1"},
    {"PrtP", 'b', "1"},
    {"PrtB", 'b', "0"},
    {"CMst", 'b', "0"},
    {"CMdl", 's', "8"},
    {"CMpg", 'b', "1"},
    {"CMfr", 'b', "1"},
    {"CMli", 'b', "1"},
    {"CMim", 'b', "1"},
    {"CMbi", 'b', "1"},
    {"CMja", 'b', "1"},
    {"CMov", 'b', "1"},
    {"CMal", 'b', "1"},
    {"CMfb", 'b', "1"},
    {"CMsy", 'b', "1"},
    {"CMhp", 'b', "1"},
    {"CMhl", 'b', "1"},
    {"CMcb", 'b', "1"},
    {"CMsp", 'b', "1"},
    {"CMsv", 'b', "1"},
    {"CMfi", 'b', "1"},
    {"CMpr", 'b', "1"},
    {"CMop", 'b', "1"},
    {"CMrl", 'b', "1"},
    {"CMdw", 'b', "1"},
    {"CMsr", 'b', "1"},
    {"CMsc", 'b', "1"},
    {"SPFm", 'b', "1"},
    {"TbCo", 'b', "0"},
    {"TbCO", 'c', "0 0 0"},
    {"FrSA", 'b', "0"},
    {"FauC", 'b', "1"},
    {"KiSB", 'b', "1"},
    {"KiNB", 'b', "1"},
    {"KiFB", 'b', "1"},
    {"KiSL", 'b', "0"},
    {"KiLB", 'b', "1"},
    {"KiUf", 'b', "1"},
    {"KiHC", 'b', "1"},
    {"KiLF", 'p',
     "\\sid\\tab\\syear/\\smonth/\\sday \\shour:\\smin:\\ssec\\tab\\year/\\month/\\day "
     "\\hour:\\min:\\sec\\tab\\url\\tab\\flag"},
    {"KiTo", 'b', "0"},
    {"KiTT", 's', "60"},
    {"KioT", 's', "10"},
    {"KioO", 'b', "0"},
    {"Kios", 'b', "0"},
    {"Kioi", 'b', "0"},
    {"KioL", 'b', "0"},
    {"KioI", 'b', "0"},
    {"KioH", 'b', "0"},
    {"KiRH", 'b', "0"},
    {"KioS", 'b', "0"},
    {"Kiom", 'b', "0"},
    {"KioF", 'b', "0"},
    {"KioM", 'b', "0"},
    {"ComF", 'b', "0"},
    {"ComN", 'b', "0"},
    {"ComW", 'b', "0"},
    {"Comf", 'b', "0"},
    {"Coms", 'b', "0"},
    {"Comn", 'b', "0"},
    {"ComI", 'b', "0"},
    {"ComC", 'b', "0"},
    {"Comc", 'b', "0"},
    {"ComP", 'b', "0"},
    {"ComA", 'b', "0"},
};

// Builds the record value a default should be saved as, most significant byte first whatever the
// host's byte order. It does its own shifting instead of using the toolbox endian helpers, so the
// expected bytes do not depend on them. A letter without a case below gives an empty string.
std::string Expected(const DefaultCase& c) {
    std::string out;
    // Negative values come out in two's complement: -100 gives FF 9C, the same two bytes an
    // unsigned 65436 would give. That is why s and S can share one case.
    auto put16 = [&](long v) {
        out += char((v >> 8) & 0xFF);
        out += char(v & 0xFF);
    };
    // High half first, then low half: 31457280 is 0x01E00000 and becomes 01 E0 00 00.
    auto put32 = [&](unsigned long v) {
        put16(long(v >> 16));
        put16(long(v & 0xFFFF));
    };
    switch (c.encoding) {
        // The number goes through stol and not straight from the text, so "191" becomes the single
        // byte BF and not three digits.
        case 'b': out += char(std::stol(c.value)); break;
        case 's':
        case 'S': put16(std::stol(c.value)); break;
        // The mask keeps the low 32 bits where unsigned long is 64 bits wide.
        case 'l': put32(std::stoul(c.value) & 0xFFFFFFFF); break;
        // Base 0 lets stoul recognise the 0x prefix. In base 10 it would stop at the x and return
        // 0 for "0x00350030" instead of giving 00 35 00 30.
        case 'L': put32(std::stoul(c.value, nullptr, 0)); break;
        case 'f': {
            // stof would stop at the slash and return 4, so the fraction is matched by its
            // spelling and computed in float. The result is the nearest float to 4/3, with the
            // bits 3FAAAAAB.
            const float value = std::strcmp(c.value, "4/3") == 0 ? 4.0f / 3.0f : std::stof(c.value);
            // The bits of the float are stored unchanged, so the comparison is exact and allows no
            // rounding tolerance.
            put32(std::bit_cast<uint32_t>(value));
            break;
        }
        case 'c': {
            // Three 16-bit components in the order red, green, blue: "0 0 52428" gives 00 00 00 00
            // CC CC. A component that fails to parse stays 0.
            long r = 0, g = 0, b = 0;
            std::sscanf(c.value, "%ld %ld %ld", &r, &g, &b);
            put16(r);
            put16(g);
            put16(b);
            break;
        }
        case 'p':
            // An empty string is saved as a record with no bytes, not as a lone zero length byte.
            // "www" gives 03 77 77 77. The text must stay within 255 characters for its length to
            // fit the first byte.
            if (*c.value) {
                out += char(std::strlen(c.value));
                out += c.value;
            }
            break;
    }
    return out;
}

// The file that the compiled defaults give, written before the first test can change a
// member: test environments are set up before any test runs.
std::string& DefaultsFile() {
    // A function-local static is constructed on first use, so it does not depend on the
    // initialisation order of other globals. The reference lets the environment below fill it and
    // the test read it.
    static std::string bytes;
    return bytes;
}

// Takes the snapshot that the defaults test reads. It must stay an environment and not become part
// of a fixture: tests can run in shuffled or filtered order, and an earlier one may already have
// changed the static members.
class DefaultsSnapshot : public ::testing::Environment {
public:
    void SetUp() override {
        // The fonts have to be pinned before the save, so that the snapshot is taken with the test
        // fonts in place.
        PinTestFonts();
        DefaultsFile() = Preferences::SaveToBytes();
    }
};

// The variable exists only for its initialiser, which registers the environment before main runs
// the tests. GoogleTest takes ownership of the object and deletes it, so it must not be deleted
// here.
[[maybe_unused]] ::testing::Environment* const kDefaultsSnapshot =
    ::testing::AddGlobalTestEnvironment(new DefaultsSnapshot);

}  // namespace

// The record checks use the snapshot, while the checks on sEmbed, sBetaVersion and Minutes read
// the live members. Those must therefore still hold their initial values when this test runs,
// whichever tests ran before it.
TEST(Preferences, EveryMemberStartsWithItsCompiledDefault) {
    const std::vector<Record> records = ParseRecords(DefaultsFile());
    // Stops at once when the snapshot is empty, instead of reporting a missing record for the
    // first key of the table.
    ASSERT_FALSE(records.empty());
    for (const DefaultCase& c : kDefaults) {
        SCOPED_TRACE(c.key);
        const Record* record = FindRecord(records, c.key);
        // An ASSERT, because the next line dereferences the pointer. One missing key ends the
        // whole test, whereas a wrong value only fails its own row and the loop goes on.
        ASSERT_NE(record, nullptr);
        // Both sides are compared as hex text so that a failure shows unprintable bytes readably,
        // with the key added by the trace.
        EXPECT_EQ(Hex(record->value), Hex(Expected(c)));
    }
    // The defaults given as bytes.
    EXPECT_EQ(Hex(FindRecord(records, "PLbt")->value), "0708020410110600");
    // The expected text is in lower case with two digits per byte, to match what Hex returns.
    EXPECT_EQ(Hex(FindRecord(records, "BIcn")->value), "0d8182838485868788898a8b8c8d");
    EXPECT_EQ(Hex(FindRecord(records, "BICN")->value), "0d808184888d8287898d8b839491");
    // The per-site records with no settings file: everything shown, rule switches on, no rules.
    EXPECT_EQ(Preferences::sEmbed.mURLRules, nullptr);
    EXPECT_EQ(Preferences::sEmbed.mSizeRules, nullptr);
    EXPECT_EQ(Preferences::sEmbed.mNameRules, nullptr);
    EXPECT_EQ(Preferences::sEmbed.mSiteSwitch, 1);
    // The record is present with an empty value: an unset string is still written and not left out
    // of the file.
    EXPECT_EQ(FindRecord(records, "AgNa")->value, "");  // no custom user agent
    // This is the member itself. The saved 'beta' record in the table above is 0, so the two
    // values are separate and must not be confused.
    EXPECT_EQ(Preferences::sBetaVersion, 466);
    EXPECT_EQ(Preferences::Minutes[3], 1440);
}

// Expands kSaveOrder into the full list of expected keys, one per record, and compares it with the
// keys actually saved. Only keys and their order are checked here; the values are left to other
// checks.
TEST_F(PreferencesProfile, SaveWritesTheKeysInTheFileOrder) {
    // Needed before the save: a starred key stands for one record per list entry, so an empty list
    // would leave its key out and shift all later positions.
    FillEveryListWithOneEntry();
    const std::vector<Record> records = ParseRecords(Preferences::SaveToBytes());
    std::vector<std::string> expected;
    for (const char* entry : kSaveOrder) {
        const std::string key =
            entry[0] == '*' || entry[0] == '3' || entry[0] == '@' || entry[0] == '!' ? entry + 1 : entry;
        switch (entry[0]) {
            // Adds nothing to the expected keys. If the save did write this key, the comparison
            // would fail at that position.
            case '!': break;
            case '3':
                // Three search engines each write one record under the same key, so the key is
                // expected three times in a row.
                for (int i = 0; i < 3; ++i) expected.push_back(key);
                break;
            // The fourth record of the group has the port number itself as its key: 8080 is
            // 0x1F90, so the key is a number and not four letters. KeyText is applied to it so
            // that it has the same form as the written keys.
            case '@':
                // host, user, empty password under 'Auth'; the realm under the port (8080).
                expected.insert(expected.end(), {"Auth", "Auth", "Auth", KeyText(0x00001F90)});
                break;
            // Covers unmarked keys and starred ones alike, since each list holds exactly one
            // entry.
            default: expected.push_back(key);
        }
    }
    std::vector<std::string> written;
    // Keys go through the same KeyText as the port key above, which makes both lists comparable as
    // plain strings.
    for (const Record& record : records) written.push_back(KeyText(record.key));
    // Runs only to the end of the shorter list, so neither index goes out of range. The ASSERT
    // stops at the first difference, because one missing or extra record shifts the rest and would
    // make each later line fail too.
    for (size_t i = 0; i < std::min(written.size(), expected.size()); ++i)
        ASSERT_EQ(written[i], expected[i]) << "record " << i;
    // Catches records missing or added at the very end, which the loop cannot see. The 397 table
    // entries expand to 401 records: the "!" key drops one, the "3" key adds two and the
    // credential group adds three.
    EXPECT_EQ(written.size(), expected.size());
    // The key count of the file, with the credential group, the two mail settings, the update
    // check's two addresses and the two validators'.
    EXPECT_EQ(std::size(kSaveOrder), 397u);
}
