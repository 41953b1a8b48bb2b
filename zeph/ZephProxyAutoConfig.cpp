/*
 * Evaluates a proxy script in a plain engine and turns its answers into text for the caller. The
 * constructor opens the engine and gives it its global object, initProxyScript adds the helpers,
 * runs the script and keeps the function it defined, and findProxyForURL then calls that function,
 * so it answers null until an init has succeeded. The helpers are of two kinds: ZephProxyFunction
 * objects, whose Call dispatches on an id, and functions compiled from script text, some of which
 * call the first kind by name. Both entry points refuse to start while the engine is already
 * running, and both clear the error state before they report a failure.
 */
#include "zeph/ZephProxyAutoConfig.h"

#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephRun.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The helpers written in script. Each is a function without parameters that reads its
// arguments; the date and time helpers take "GMT" only at the place the convention gives it.
const struct {
    const char* name;
    // The function's text with its braces. The three range helpers look for "GMT" at argument
    // min(n-1, 6), or min(n-1, 2) for weekdays, and remove it before they count the rest. An end
    // before its start means a range that wraps: timeRange(22, 6) has e < s, so the test becomes
    // now >= s or now <= e, which is true at 23:00 and at 05:00 but false at noon. In dateRange a
    // number below 32 is a day and a larger one a year, and parts not given are taken from today.
    const char* body;
} kProxyScriptFunctions[] = {
    {"isPlainHostName", "{return String(arguments[0]).indexOf('.')==-1;}"},
    {"dnsDomainIs", "{return shExpMatch(arguments[0],'*'+arguments[1]);}"},
    {"dnsDomainLevels",
     "{var s=String(arguments[0]),n=0;for(var i=0;i<s.length;i++)if(s.charAt(i)=='.')n++;return n;}"},
    {"localHostOrDomainIs",
     "{var h=arguments[0],d=arguments[1];return h==d||(String(h).indexOf('.')==-1&&shExpMatch(d,h+'*'));}"},
    {"dateRange",
     "{var n=arguments.length,a=[],g=false,i,j;for(i=0;i<n;i++)a[i]=arguments[i];"
     "var p=n-1<6?n-1:6;if(p>0&&a[p]=='GMT'){g=true;a.splice(p,1);}"
     "var M=['JAN','FEB','MAR','APR','MAY','JUN','JUL','AUG','SEP','OCT','NOV','DEC'],d=[],m=[],y=[];"
     "for(i=0;i<a.length;i++){var v=a[i];if(typeof v=='number'){if(v<32)d.push(v);else y.push(v);}"
     "else{for(j=0;j<12;j++)if(v==M[j])m.push(j);}}"
     "var t=new Date(),ty=g?t.getUTCFullYear():t.getFullYear(),tm=g?t.getUTCMonth():t.getMonth(),"
     "td=g?t.getUTCDate():t.getDate();"
     "var sy=y.length>0?y[0]:ty,sm=m.length>0?m[0]:tm,sd=d.length>0?d[0]:td;"
     "var ey=y.length>1?y[1]:sy,em=m.length>1?m[1]:sm,ed=d.length>1?d[1]:sd;"
     "var at=function(Y,N,D){return g?Date.UTC(Y,N,D):new Date(Y,N,D).getTime();};"
     "var now=at(ty,tm,td),s=at(sy,sm,sd),e=at(ey,em,ed);"
     "return e>=s?(s<=now&&now<=e):(now>=s||now<=e);}"},
    {"timeRange",
     "{var n=arguments.length,a=[],g=false,i;for(i=0;i<n;i++)a[i]=arguments[i];"
     "var p=n-1<6?n-1:6;if(p>0&&a[p]=='GMT'){g=true;a.splice(p,1);}"
     "var c=a.length,t=new Date();if(c==1)return (g?t.getUTCHours():t.getHours())==a[0];"
     "var h1,m1=0,s1=0,h2,m2=0,s2=0;"
     "if(c==2){h1=a[0];h2=a[1];}else if(c==4){h1=a[0];m1=a[1];h2=a[2];m2=a[3];}"
     "else if(c==6){h1=a[0];m1=a[1];s1=a[2];h2=a[3];m2=a[4];s2=a[5];}else return undefined;"
     "var at=function(H,N,S,L){return g?Date.UTC(1970,0,1,H,N,S,L):new Date(1970,0,1,H,N,S,L).getTime();};"
     "var now=g?at(t.getUTCHours(),t.getUTCMinutes(),t.getUTCSeconds(),t.getUTCMilliseconds())"
     ":at(t.getHours(),t.getMinutes(),t.getSeconds(),t.getMilliseconds());"
     "var s=at(h1,m1,s1,0),e=at(h2,m2,s2,0);return e>=s?(s<=now&&now<=e):(now>=s||now<=e);}"},
    {"weekdayRange",
     "{var n=arguments.length;if(n==0)return undefined;var a=[],g=false,i;for(i=0;i<n;i++)a[i]=arguments[i];"
     "var p=n-1<2?n-1:2;if(p>0&&a[p]=='GMT'){g=true;a.splice(p,1);}if(a.length>2)return undefined;"
     "var W=['SUN','MON','TUE','WED','THU','FRI','SAT'],d1=-1,d2=-1;"
     "for(i=0;i<7;i++){if(a[0]==W[i])d1=i;if(a.length>1&&a[1]==W[i])d2=i;}"
     "if(d1<0||(a.length>1&&d2<0))return undefined;var t=new Date(),w=g?t.getUTCDay():t.getDay();"
     "if(a.length==1)return w==d1;return d2>=d1?(d1<=w&&w<=d2):(w>=d1||w<=d2);}"},
};

// The union after "(": each alternative followed by the rest of the pattern after ")".
int32_t MatchUnion(const char* string, const char* text) {
    // The pattern is rewritten rather than matched in place: each alternative is joined to the
    // text after the closing parenthesis and tried as a pattern of its own. For "(ab|c)d" on "cd"
    // the choices are "ab" and "c" and the rest is "d", so "abd" answers 1 and "cd" answers 0.
    std::string alternative;
    int32_t depth = 0;
    const char* p = text;
    std::vector<std::string> choices;
    for (;; ++p) {
        // The text ended before the union was closed, so the pattern is invalid. This is found
        // before an alternative is tried.
        if (*p == 0) return 2;
        if (*p == '\\') {
            if (p[1] == 0) return 2;
            // The backslash is kept with its character because the alternative goes through
            // shexpMatch again, which has to see the escape. Taking both here also keeps an
            // escaped "|" or ")" from splitting or closing the union.
            alternative += p[0];
            alternative += p[1];
            ++p;
            continue;
        }
        if (*p == '(') {
            // An inner union is copied whole, with its parentheses and bars, and is split when the
            // recursive match reaches it. Only a bar or a closing parenthesis at depth 0 belongs
            // to this union.
            ++depth;
        } else if (*p == ')') {
            if (depth == 0) break;
            --depth;
        } else if (*p == '|' && depth == 0) {
            choices.push_back(std::move(alternative));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // alternative is collected.
            alternative.clear();
            continue;
        }
        alternative += *p;
    }
    choices.push_back(std::move(alternative));
    const std::string rest = p + 1;
    int32_t result = 1;
    for (const std::string& choice : choices) {
        result = ZephProxyFunction::shexpMatch(string, (choice + rest).c_str());
        // A match (0) or an invalid pattern (2) ends the search at once; only a plain mismatch
        // goes on to the next alternative.
        if (result != 1) return result;
    }
    return result;
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool IsClassEnd(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// An 8-bit string of an argument; null after a conversion error.
char* CharArgument(ZephList* arguments, int32_t index) {
    // The caller checks the argument count first. The conversion can run script, for example an
    // object's toString, so an error is looked for afterwards and whatever text came back is
    // freed. A text that is returned belongs to the caller, who releases it with freeChar.
    char* text = arguments->getValue(index)->toCharArray();
    if (ZephErrors::isError()) {
        ZephMemory::freeChar(text);
        return nullptr;
    }
    return text;
}

}  // namespace

// ---- The evaluator ------------------------------------------------------------------------------

ZephProxyAutoConfig::ZephProxyAutoConfig(uint32_t timeLimitSeconds) {
    mEngine = ZephControl::openPlain(timeLimitSeconds);
    // Without an engine the object stays usable but inert: the entry points, reportError and the
    // destructor each test mEngine first.
    if (!mEngine) return;
    mEngine->kind = zkProxy;
    // The evaluator keeps its engine, and through its global object the script's values.
    mEngine->gcRoot = 1;
    // The globals are made with this engine active. The engine that was active before is put back,
    // since an evaluator may be created while another one is in use.
    Zeph* previous = ZephControl::setActiveDocument(mEngine);
    ZephWorld::createGlobalProperties(*mEngine);
    ZephControl::setActiveDocument(previous);
}

ZephProxyAutoConfig::~ZephProxyAutoConfig() {
    if (!mEngine) return;
    // The collector deletes the engine once nothing reaches it.
    mEngine->gcRoot = 0;
    mEngine->closing = 1;
    mFunction = nullptr;
}

void ZephProxyAutoConfig::createProxyEnvironment() {
    // Runs inside initProxyScript's StZephRun, before the script is parsed, so the script finds
    // the helpers defined and can replace them with its own. The script helpers look up names such
    // as shExpMatch when they are called, so the order of the two loops does not matter to them.
    ZephTypeObject* global = mEngine->globalObject;
    const struct {
        const char* name;
        int32_t id;
        int32_t arity;
    } kHostFunctions[] = {
        {"isInNet", ZephProxyFunction::kIsInNet, 3},       {"isResolvable", ZephProxyFunction::kIsResolvable, 1},
        {"dnsResolve", ZephProxyFunction::kDNSResolve, 1}, {"myIpAddress", ZephProxyFunction::kMyIpAddress, 0},
        {"shExpMatch", ZephProxyFunction::kShExpMatch, 2},
    };
    for (const auto& function : kHostFunctions) {
        // A helper whose object could not be made is skipped and the others are still defined.
        if (auto* object = new ZephProxyFunction(mEngine, function.name, function.id, function.arity))
            global->Put(function.name, object, prDontEnum, false);
    }
    for (const auto& function : kProxyScriptFunctions) {
        if (ZephTypeObject* object = ZephWorld::makeScriptFunction(*mEngine, function.name, function.body))
            global->Put(function.name, object, prDontEnum, false);
    }
    ZephWorld::createGlobalConsoleOutput(*mEngine);
}

bool ZephProxyAutoConfig::initProxyScript(const char* text) {
    if (!text || !mEngine || !mInitialisable) return false;
    // A refused nested init returns before mInitialisable is cleared, so the script can still be
    // initialised later. From the next step on the one attempt is used up, whether it succeeds or
    // not.
    if (mEngine->runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "Proxy-Init");
        return false;
    }
    mInitialisable = false;
    bool usable = false;
    {
        StZephRun run(mEngine);
        createProxyEnvironment();
        // Reports count the script's lines from 1.
        mEngine->lineOffset = 1;
        // The text is parsed twice. After the first pass, with false, only errorFlag is looked at,
        // so a script with a syntax error is reported before any of it has run. The second pass,
        // with true, gives the completion.
        mEngine->Parse(text, 0, false);
        if (mEngine->errorFlag) {
            ZephErrors::handleSyntaxError(mEngine);
        } else {
            // Set just before the run, and again before each call in findProxyForURL, so that time
            // spent earlier does not count against the limit.
            mEngine->initTimeoutTime();
            ZephTypeCompletion* completion = mEngine->Parse(text, 0, true);
            if (completion && !mEngine->errorFlag) {
                const int32_t kind = completion->getKind();
                // A script may end normally or by a throw. Another kind of completion, such as a
                // return outside a function, is turned into an error.
                if (kind != cpNormal && kind != cpThrow) ZephErrors::throwRuntimeError(34);
            }
            // Taken before displayException and resetError, so that nothing they do to the error
            // state can change the verdict.
            const bool failed =
                !completion || mEngine->errorFlag || mEngine->exception || completion->getKind() == cpThrow;
            ZephErrors::displayException(completion, true, false);
            if (!failed) {
                // The tests go from general to special: asObject needs isObject, and the cast to
                // ZephFunction needs isFunction. If one of them fails, mFunction stays null and
                // the init counts as failed.
                ZephValue function = mEngine->globalObject->Get("FindProxyForURL");
                if (!ZephErrors::isError() && function && function.isObject() && function.asObject()->isFunction() &&
                    static_cast<ZephFunction*>(function.asObject())->isNative())
                    mFunction = function.asObject();
            }
            usable = mFunction != nullptr;
        }
        ZephErrors::resetError();
    }
    // Sent after the block, when the run object is gone and the error has been reset, so listeners
    // are not called in the middle of a run.
    if (!usable) reportError();
    ZephControl::GC(false);
    return usable;
}

char* ZephProxyAutoConfig::findProxyForURL(const char* url, const char* host) {
    if (!mEngine || !mFunction) return nullptr;
    if (mEngine->runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "Proxy-Request");
        return nullptr;
    }
    char* result = nullptr;
    bool failed = false;
    {
        StZephRun run(mEngine);
        mEngine->initTimeoutTime();
        ZephList arguments(mEngine);
        // A null URL or host is passed to the script as an empty text, so the function gets two
        // strings in either case.
        arguments.addValue(ZephGlobals::getString(mEngine, url ? url : ""));
        arguments.addValue(ZephGlobals::getString(mEngine, host ? host : ""));
        ZephValue value = mFunction->Call(&arguments, mEngine->globalObject, nullptr);
        if (ZephErrors::isError() || mEngine->exception) {
            failed = true;
            ZephTypeCompletion* completion = nullptr;
            ZephErrors::displayException(completion, true, false);
        } else if (value && !value.isUndefinedOrNull()) {
            // The conversion may call a toString of the script, so it stays inside the run and its
            // time limit, and it can fail even though the call itself succeeded. An undefined or
            // null answer gives a null result without counting as a failure.
            result = value->toCharArray();
            if (ZephErrors::isError()) {
                failed = true;
                ZephMemory::freeChar(result);
                result = nullptr;
            }
        }
        ZephErrors::resetError();
    }
    if (failed) reportError();
    // The counter reaches 501 before the test holds, so calls 1 to 500 pass and the 501st collects
    // and starts again from 0. Calls refused at the top are not counted. The result is a char
    // text, not a script value, so the collection does not touch it.
    if (++mCallCount > kCallsPerCollection) {
        mCallCount = 0;
        ZephControl::GC(true);
    } else if (ZephControl::gcRequested) {
        ZephControl::GC(false);
    }
    return result;
}

void ZephProxyAutoConfig::freeProxyResult(char* result) { ZephMemory::freeChar(result); }

void ZephProxyAutoConfig::reportError() {
    if (!mEngine) return;
    // The block lives on this stack frame, so a listener may use it only during the broadcast.
    ZephDocumentMessage block{mEngine->documentID};
    mEngine->BroadcastMessage(kZephMsgProxyError, &block);
}

// ---- The host functions -------------------------------------------------------------------------

ZephProxyFunction::ZephProxyFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity)
    : ZephFunction(engine, name, nullptr, arity), mFunctionId(functionId) {}

ZephValue ZephProxyFunction::Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) {
    // A null value means that an error is pending. An undefined value is the answer for too few
    // arguments, which raises no error.
    if (ZephErrors::isStackTooLow()) return nullptr;
    Zeph* engine = getEngine();
    const int32_t count = ZephList::countOf(arguments);
    switch (mFunctionId) {
        case kShExpMatch: {
            if (count < 2) return ZephGlobals::globalUndefined;
            char* string = CharArgument(arguments, 0);
            if (!string) return nullptr;
            char* pattern = CharArgument(arguments, 1);
            if (!pattern) {
                ZephMemory::freeChar(string);
                return nullptr;
            }
            const int32_t match = shexpMatch(string, pattern);
            ZephMemory::freeChar(string);
            ZephMemory::freeChar(pattern);
            // An invalid pattern reads as undefined, which a script's condition takes as false,
            // while a valid one gives a real boolean.
            return match == 2 ? ZephGlobals::globalUndefined : ZephValue::boolean(match == 0);
        }
        case kMyIpAddress:
        case kIsResolvable:
        case kDNSResolve: {
            char* host = nullptr;
            if (mFunctionId != kMyIpAddress) {
                if (count < 1) return ZephGlobals::globalUndefined;
                host = CharArgument(arguments, 0);
                if (!host) return nullptr;
            }
            // The listener has to fill in answer before BroadcastMessage returns, because it is
            // read straight afterwards. The host text is released at that point too, so a listener
            // must not keep the pointer. For myIpAddress the host is null.
            ZephProxyLookupMessage block{engine->documentID, host, nullptr};
            engine->BroadcastMessage(mFunctionId == kMyIpAddress ? kZephMsgProxyMyAddress : kZephMsgProxyResolve,
                                     &block);
            ZephMemory::freeChar(host);
            ZephValue result;
            // isResolvable needs only to know whether an answer came. The other two return its
            // text, or an empty string when there is none.
            if (mFunctionId == kIsResolvable)
                result = ZephValue::boolean(block.answer != nullptr);
            else
                result = ZephGlobals::getString(engine, block.answer ? block.answer : "");
            ZephMemory::freeChar(block.answer);
            return result;
        }
        case kIsInNet: {
            if (count < 3) return ZephGlobals::globalUndefined;
            // Preset to null so that the cleanup loop can run over all three when a later
            // conversion fails.
            char* texts[3] = {nullptr, nullptr, nullptr};
            for (int32_t i = 0; i < 3; ++i) {
                texts[i] = CharArgument(arguments, i);
                if (!texts[i]) {
                    for (char* text : texts) ZephMemory::freeChar(text);
                    return nullptr;
                }
            }
            ZephProxyIsInNetMessage block{engine->documentID, texts[0], texts[1], texts[2], 0};
            engine->BroadcastMessage(kZephMsgProxyIsInNet, &block);
            for (char* text : texts) ZephMemory::freeChar(text);
            return ZephValue::boolean(block.answer != 0);
        }
        default:
            ZephErrors::messageRuntimeWarning(7, "Unknown Proxy function");
            return ZephErrors::isError() ? nullptr : ZephGlobals::globalUndefined;
    }
}

int32_t ZephProxyFunction::shexpMatch(const char* string, const char* pattern) {
    // Walks both texts together and calls itself for stars and unions. An invalid pattern is
    // noticed only where the walk reaches the bad part: "a[" on "x" answers 1, because the first
    // letter already differs, while on "ab" it answers 2.
    if (!string || !pattern) return 2;
    const char* s = string;
    const char* p = pattern;
    for (;;) {
        switch (*p) {
            case 0: return *s == 0 ? 0 : 1;
            case '*': {
                while (*p == '*') ++p;
                if (*p == 0) return 0;
                // Tries the rest of the pattern at each later place, the end of the string
                // included, which is why the end test comes after the attempt. For "*b" on "ab"
                // the suffix "ab" fails and "b" matches. The loop leaves only by return, so it
                // never runs on into the next case.
                for (const char* suffix = s;; ++suffix) {
                    const int32_t result = shexpMatch(suffix, p);
                    if (result != 1) return result;
                    if (*suffix == 0) return 1;
                }
            }
            case '?':
                if (*s == 0) return 1;
                ++s;
                ++p;
                break;
            case '[': {
                const char* first = p + 1;
                bool negated = false;
                // "[^]" is the class of the single character "^"; a caret negates only when
                // something follows it before the bracket.
                if (*first == '^' && first[1] != ']') {
                    negated = true;
                    ++first;
                }
                const char* close = std::strchr(first, ']');
                if (!close) return 2;
                if (*s == 0) return 1;
                bool inClass;
                // A range is recognised only when it is the whole class and both ends are letters
                // or digits. "[a-c]" takes a, b and c, but "[a-cx]" is the set of the characters
                // a, -, c and x.
                if (close - first == 3 && first[1] == '-' && IsClassEnd(first[0]) && IsClassEnd(first[2]))
                    inClass = static_cast<unsigned char>(*s) >= static_cast<unsigned char>(first[0]) &&
                              static_cast<unsigned char>(*s) <= static_cast<unsigned char>(first[2]);
                else
                    inClass = std::memchr(first, *s, size_t(close - first)) != nullptr;
                if (inClass == negated) return 1;
                ++s;
                p = close + 1;
                break;
            }
            case '\\':
                if (p[1] == 0) return 2;
                if (*s != p[1]) return 1;
                ++s;
                p += 2;
                break;
            case '$':
                // The end mark is accepted only as the last character of the pattern being
                // matched.
                if (p[1] != 0) return 2;
                return *s == 0 ? 0 : 1;
            case '(': return MatchUnion(s, p + 1);
            default:
                // This also covers a string that has run out, since its 0 cannot equal a pattern
                // character here.
                if (*s != *p) return 1;
                ++s;
                ++p;
                break;
        }
    }
}
