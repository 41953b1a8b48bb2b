/*
 * Produces diagnostic pages by evaluating script in a dedicated engine. resolveZephURL takes the
 * engine from getEngine, parses the source once for syntax and once to run it, and copies out the
 * text it ends with. The inspector page's script calls the host functions, whose Call forwards to
 * the two ZephControl list builders at the end; these walk the engine list and the collector's
 * value list. The static engine pointer is shared between evaluations and is reused only while
 * that engine is still listed.
 */
#include "zeph/ZephInspector.h"

#include "zeph/Zeph.h"
#include "zeph/ZephArray.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephRun.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

// Null until getEngine first succeeds. Later it may name an engine that has left the list, so
// getEngine compares it with the listed ones before following it.
Zeph* ZephInspector::zeph = nullptr;

namespace {

// The inspector page. Every text a page gave (names, titles, addresses) is escaped: the page
// shows them, it must not run them. Windows are read inside try: a window may close meanwhile.
const char kInspectorBody[] = R"JS({
function esc(v){return String(v).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;').replace(/"/g,'&quot;');}
function cell(v){return '<td>'+(v===undefined||v===null||v===''?'&nbsp;':esc(v))+'</td>';}
function read(w,f){try{return f(w);}catch(e){return '';}}
function title(x){var t=x.document.title;if(t===undefined){var e=x.document.getElementsByTagName('title');
 t=e.length&&e[0].firstChild?e[0].firstChild.data:'';}return t;}
function tree(w,depth){
 var s='<table border="1"><tr><td>'+esc(read(w,function(x){return x.name;})||'(no name)')+': '+
  esc(read(w,title))+'</td></tr>';
 var n=read(w,function(x){return x.frames.length;})||0;
 for(var j=0;j<n&&depth<8;j++)s+='<tr><td>'+tree(read(w,function(x){return x.frames[j];}),depth+1)+'</td></tr>';
 return s+'</table>';
}
var kinds=['XML document','Proxy object','Inspector object','Global object cache'];
var d=getDocuments(),windows=[],count=0;
var h='<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">\n'+
 '<html><head><title>Zeph Inspector</title><meta http-equiv="refresh" content="10"></head><body>'+
 '<h1>Zeph Inspector</h1><h2>Documents</h2><table border="1"><tr><th>ID</th><th>Status</th><th>Name</th><th>Title</th><th>URL</th></tr>';
for(var i=0;i+2<d.length;i+=3){
 var id=d[i],w=d[i+1],k=d[i+2];
 h+='<tr><td>'+esc(id)+'</td>';
 if(k==0&&id>0&&read(w,function(x){return x.closed;})!==''){
  count++;
  var closed=read(w,function(x){return x.closed;});
  if(!closed)windows[windows.length]=w;
  h+='<td>'+(closed?'closed':'open')+'</td>'+cell(read(w,function(x){return x.name;}))+
   cell(closed?'n/a':read(w,title))+
   cell(closed?'n/a':read(w,function(x){return x.location.href;}));
 }else h+='<td colspan="4">'+esc(kinds[k]||'Unknown')+'</td>';
 h+='</tr>';
}
h+='</table><p>'+(count?count+(count==1?' document object.':' document objects.'):'No documents found.')+'</p>';
if(windows.length){
 h+='<h2>Frames</h2>';
 for(var t=0;t<windows.length;t++)if(read(windows[t],function(x){return x.top==x;}))h+=tree(windows[t],0);
}
var g=getGCSummary();
h+='<h2>Values</h2><table border="1"><tr><th>Marked</th><th>Unmarked</th><th>Total</th></tr><tr><td>'+g[0]+'</td><td>'+
 g[1]+'</td><td>'+g[2]+'</td></tr></table>'+
 '<form action=""><p><input type="button" value="Garbage Collection" onclick="CollectGarbage();location.reload()"></p></form>'+
 '<p>'+esc(new Date())+'</p></body></html>';
return h;
})JS";

// The settings page: its scripts run in the page that shows it, so they describe that page's
// engine and navigator.
const char kSettingsBody[] = R"JS({
return '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">\n'+
 '<html><head><title>Zeph Settings</title><style type="text/css">table{float:left;margin:1em}</style></head><body>'+
 '<h1>Zeph Settings</h1><noscript><p>Zeph not active.</p></noscript>'+
 '<script type="text/javascript">'+
 'function esc(v){return String(v).replace(/&/g,"&amp;").replace(/</g,"&lt;").replace(/>/g,"&gt;");}'+
 'var h="<table border=\\"1\\"><tr><th colspan=\\"2\\">navigator<\/th><\/tr>";'+
 'for(var p in navigator){var v;try{v=navigator[p];}catch(e){v="";}if(typeof v!="function")h+="<tr><td>"+esc(p)+"<\/td><td>"+esc(v)+"<\/td><\/tr>";}'+
 'h+="<\/table><table border=\\"1\\"><tr><th colspan=\\"2\\">Engine<\/th><\/tr>";'+
 'var f=["ScriptEngine","ScriptEngineBuildVersion","ScriptEngineMajorVersion","ScriptEngineMinorVersion"];'+
 'for(var i=0;i<f.length;i++){var r;try{r=window[f[i]]();}catch(e){r="-";}h+="<tr><td>"+f[i]+"<\/td><td>"+esc(r)+"<\/td><\/tr>";}'+
 'document.write(h+"<\/table>");var run={};'+
 '<\/script>'+
 '<script type="text/javascript">run.js=1;<\/script><script language="JavaScript1.1">run.v11=1;<\/script>'+
 '<script language="JavaScript1.2">run.v12=1;<\/script><script language="JavaScript1.3">run.v13=1;<\/script>'+
 '<script language="JavaScript1.4">run.v14=1;<\/script><script language="JavaScript1.5">run.v15=1;<\/script>'+
 '<script language="JScript">run.jscript=1;<\/script>'+
 '<script type="text/javascript">'+
 'var n=[["JavaScript","js"],["JavaScript1.1","v11"],["JavaScript1.2","v12"],["JavaScript1.3","v13"],["JavaScript1.4","v14"],["JavaScript1.5","v15"],["JScript","jscript"]];'+
 'var t="<table border=\\"1\\"><tr><th colspan=\\"2\\">Languages<\/th><\/tr>";'+
 'for(var j=0;j<n.length;j++)t+="<tr><td>"+n[j][0]+"<\/td><td>"+(run[n[j][1]]?"X":"-")+"<\/td><\/tr>";'+
 'var bridge=false;try{bridge=typeof java!="undefined"&&!!java.lang;}catch(e){}'+
 'document.write(t+"<tr><td>Java<\/td><td>"+(bridge?"X":"-")+"<\/td><\/tr><\/table>");'+
 '<\/script><p style="clear:both">'+String(new Date())+'<\/p></body></html>';
})JS";

}  // namespace

// One class serves both host functions; functionId picks the branch in Call.
ZephInspectorFunction::ZephInspectorFunction(Zeph* engine, const char* name, int32_t functionId)
    : ZephFunction(engine, name, nullptr, 0), mFunctionId(functionId) {}

// Arguments, this object and scope are ignored: the answer depends only on the function id and the
// engine the function belongs to.
ZephValue ZephInspectorFunction::Call(ZephList*, ZephTypeObject*, ZephTypeObject*) {
    if (ZephErrors::isStackTooLow()) return nullptr;
    switch (mFunctionId) {
        case kGetDocuments: return ZephControl::getDocumentsArray(getEngine());
        case kGetGCSummary: return ZephControl::getGCSummaryArray(getEngine());
        default:
            // An unknown id answers undefined with a warning, not the null value that the stack
            // check above returns.
            ZephErrors::messageRuntimeWarning(7, "Unknown Inspector function");
            return ZephGlobals::globalUndefined;
    }
}

Zeph* ZephInspector::getEngine() {
    // The engine list goes whole when the engine shuts down (between tests): the inspector's
    // engine is the one still in it.
    for (Zeph* engine = ZephControl::ctrlList; zeph && engine; engine = engine->nextEngine) {
        // Only engines found in the list are dereferenced, never the remembered pointer on its
        // own. The kind test also rejects a different engine that happens to have been allocated
        // at the old address, and a closing engine is replaced by a new one.
        if (engine == zeph && engine->kind == zkInspector && !engine->closing) return zeph;
    }
    // 65536 seconds is a little over 18 hours.
    Zeph* engine = ZephControl::openPlain(kTimeLimit);
    if (!engine) return nullptr;
    engine->kind = zkInspector;
    // Kept for the rest of the run, with its global object and the generators on it.
    engine->gcRoot = 1;
    // The new engine is the active one while its globals are built; the previous one is put back
    // afterwards, so the caller goes on in the engine it had. An early return added between the
    // two calls would have to restore it too.
    Zeph* previous = ZephControl::setActiveDocument(engine);
    ZephWorld::createGlobalProperties(*engine);
    createInspectorEnvironment(*engine);
    ZephControl::setActiveDocument(previous);
    // Remembered only once the environment is complete, so a later call cannot be handed an engine
    // without its page generators.
    zeph = engine;
    return zeph;
}

void ZephInspector::createInspectorEnvironment(Zeph& engine) {
    ZephTypeObject* global = engine.globalObject;
    // Being on the global object lets page scripts call these functions by bare name; prDontEnum
    // keeps them out of for-in loops over it.
    global->Put("getDocuments",
                new ZephInspectorFunction(&engine, "getDocuments", ZephInspectorFunction::kGetDocuments), prDontEnum,
                false);
    global->Put("getGCSummary",
                new ZephInspectorFunction(&engine, "getGCSummary", ZephInspectorFunction::kGetGCSummary), prDontEnum,
                false);
    // The names matter: resolveZephURL's default source calls inspector() by this one. A body that
    // yields no function is skipped and the other is still installed.
    for (const auto& [name, body] : {std::pair{"inspector", kInspectorBody}, std::pair{"settings", kSettingsBody}}) {
        if (ZephTypeObject* function = ZephWorld::makeScriptFunction(engine, name, body))
            global->Put(name, function, prDontEnum, false);
    }
    ZephWorld::createGlobalConsoleOutput(engine);
}

bool ZephInspector::resolveZephURL(const char* text, std::u16string& result) {
    // Cleared before anything can fail, so each early return leaves an empty text and no remains
    // of an earlier page.
    result.clear();
    Zeph* engine = getEngine();
    if (!engine) return false;
    // Tested before the run object is made and before lineOffset or errorFlag are touched, so a
    // refused request leaves the evaluation in progress undisturbed.
    if (engine->runDepth >= 1) {
        ZephErrors::messageRuntimeWarning(3, "Zeph-Inspector");
        return false;
    }
    // Null and empty text both choose the default page; anything else, such as settings(), is
    // evaluated as it stands.
    const char* source = text && *text ? text : "inspector()";
    {
        // The enclosing block ends this object's life before the collection below starts.
        StZephRun run(engine);
        engine->lineOffset = -1;
        // The first pass, with false, only looks for syntax errors, so a malformed text is
        // reported without any of it having run.
        engine->Parse(source, 0, false);
        if (engine->errorFlag) {
            ZephErrors::handleSyntaxError(engine);
        } else {
            // Called for each evaluation because the engine outlives them, and after the syntax
            // pass so that the limit applies to the run itself.
            engine->initTimeoutTime();
            ZephTypeCompletion* completion = engine->Parse(source, 0, true);
            // The completion is tested first because it can be null and getKind is called on it.
            const bool normal =
                completion && !engine->errorFlag && !engine->exception && completion->getKind() == cpNormal;
            if (normal) {
                ZephValue value = completion->getValue();
                const int32_t type = value ? value.getType() : 0;
                // Objects, null and undefined give no page text: 1+1 yields "2", while ({}) leaves
                // the result empty. A missing value counts as type 0 and is left out too.
                if (type == zeBoolean || type == zeNumber || type == zeString) {
                    ZephTypeString* string = value.ToString();
                    // ToString can fail, so both the pointer and the error state are checked. The
                    // units are copied with their length, so the result does not depend on the
                    // script string surviving the collection below.
                    if (string && !ZephErrors::isError())
                        result.assign(string->getUnicode(), size_t(string->getLength()));
                }
            }
            ZephErrors::displayException(completion, true, false);
        }
        // Reached after a syntax error as well as after a run, so no error state is carried over
        // to the caller or the next page.
        ZephErrors::resetError();
    }
    // By now the text is copied out, and the values the page's script made are no longer needed.
    ZephControl::GC(false);
    // An empty string counts as no page, even when the script ended normally.
    return !result.empty();
}

// ---- The facade's lists for the inspector ----------------------------------------------------------

ZephValue ZephControl::getGCSummaryArray(Zeph* engine) {
    // Marks are only read here, so asking for the summary does not affect a collection.
    std::size_t marked = 0, unmarked = 0;
    for (ZephType* value = gcList; value; value = value->mGCNext) {
        if (value->mMark)
            ++marked;
        else
            ++unmarked;
    }
    // Created after the walk, so this array is not among the values counted. With 3 marked and 5
    // unmarked it holds 3, 5, 8, the order in which the page's script reads it.
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    for (std::size_t count : {marked, unmarked, marked + unmarked})
        array->addArrayElement(ZephGlobals::getNumber(engine, double(count)));
    return array;
}

// The result is flat, three elements per engine: two listed engines give six, and the page's
// script steps through them by three.
ZephValue ZephControl::getDocumentsArray(Zeph* engine) {
    auto* array = new ZephArray(engine, engine->prototypes[kProtoArray]);
    for (Zeph* listed = ctrlList; listed; listed = listed->nextEngine) {
        // Skipped before anything is added, so the groups of three stay aligned.
        if (listed->closing) continue;
        array->addArrayElement(ZephGlobals::getNumber(engine, double(listed->getDocumentID())));
        // An engine without a global object still fills its place, with script null. Otherwise the
        // element is the live global object itself, through which the page reads the window's
        // name, title and frames.
        array->addArrayElement(listed->globalObject ? ZephValue(listed->globalObject) : ZephGlobals::globalNull);
        array->addArrayElement(ZephGlobals::getNumber(engine, double(listed->kind)));
    }
    return array;
}
