// Page scripts that change the tree: each input becomes a page loaded, laid out and drawn as
// the browser does it, with its scripts running through the real script bridge. An input that
// begins with "<" is the page itself (the reproducers of hostile pages are kept so); any other
// is read as a list of DOM calls from a small grammar (move, insert, remove, copy and make
// nodes, set markup, attributes and styles, edit a select's options, abort a request, move to
// a fragment, replace the document, put frames in), each byte choosing a call or the nodes and
// values it works on, and run as a script at the end of a page of many kinds of element. A
// call may come back later from a timer. Scripts stop at a run-time limit of a second.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/NodePainter.h"
#include "document/tree/Node.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptBridge.h"

namespace {

// The page the calls work on: inline elements split around blocks (a correction continues
// them), a table, a list, form controls, an iframe, a scrolled box, floats and positioned boxes.
const char kPageStart[] =
    "<html><head><style>.f{float:left;width:30px}.a{position:absolute;left:5px}.r{position:relative}"
    "b:before{content:'[';}</style></head><body>"
    "<p id=p>text <b id=b>bold<fieldset id=fs><legend>l</legend>in</fieldset>after</b> <i>it</i></p>"
    "<table id=tb><caption>c</caption><tr><td>1<td class=f>2</tr></table>"
    "<ul><li>one<li class=a>two</ul><ol start=3><li>three</ol>"
    "<form id=fm><select id=s><option>a<option selected>b</select><select multiple size=2><option>m</select>"
    "<input id=t value=x><input type=checkbox><textarea>t</textarea><button>go</button></form>"
    "<iframe id=if src=\"about:blank\" width=30 height=20></iframe>"
    "<div id=d class=r style=\"overflow:auto;width:50px;height:30px\">scroll <span>me</span> over</div>"
    "<pre>pre  text</pre><marquee>m</marquee><img alt=i width=5 height=5><br><hr>"
    "<script>\n"
    "var n = [document.documentElement, document.body];\n"
    "(function () { var a = document.getElementsByTagName('*'); for (var i = 0; i < a.length; i++) n.push(a[i]); })();\n"
    "n.push(document.createTextNode('t'), document.createElement('div'));\n"
    "function N(i) { return n[i % n.length]; }\n"
    "function go(f) { try { f(); } catch (e) {} }\n";
const char kPageEnd[] = "</script><p id=end>end</body></html>";

const char* const kTags[] = {"div", "span", "b", "p", "table", "tr", "td", "li", "ul", "fieldset", "legend",
                             "select", "option", "iframe", "form", "input", "img", "br", "pre", "a",
                             "tbody", "caption", "textarea", "frameset", "html", "body", "script", "style",
                             "object", "marquee", "h1", "center"};
const char* const kSnippets[] = {"", "x", "<b>b<div>d</div></b>", "<table><td>c</table>", "<p>p<p>q",
                                 "<iframe src=about:blank></iframe>", "<select><option>o</select>",
                                 "<i><fieldset>f</fieldset></i>", "<li>l<li>m", "<span style=float:left>s</span>",
                                 "<script>n.push(document.body)</script>", "<frameset><frame></frameset>",
                                 "<td>t</td>", "<form><input></form>", "&amp;<!--c-->", "<ul><li><ol><li>x</ol></ul>"};
const char* const kAttributes[] = {"style", "class", "id", "src", "width", "colspan", "rowspan", "dir",
                                   "align", "size", "multiple", "value", "type", "name", "hidden", "border"};
const char* const kValues[] = {"", "0", "1", "2147483647", "-1", "display:none", "display:inline",
                               "float:right", "position:absolute", "display:table-cell", "f", "a", "r", "rtl",
                               "about:blank", "50%"};
const char* const kStyles[] = {"display='none'",    "display='block'",      "display='inline'",
                               "display='table'",   "display='list-item'",  "display=''",
                               "position='absolute'", "position='fixed'",   "position='relative'",
                               "cssFloat='left'",   "width='10px'",         "height='1e9px'",
                               "overflow='scroll'", "visibility='hidden'",  "zIndex='-1'",
                               "whiteSpace='pre'"};

// Reads the bytes one at a time; past the end every read is 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    unsigned Next() { return mAt < mSize ? mData[mAt++] : 0; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

template <size_t N>
const char* Pick(const char* const (&list)[N], unsigned byte) {
    return list[byte % N];
}

// One call of the grammar as a statement.
std::string Call(Bytes& in, int nesting) {
    const unsigned op = in.Next() % 28;
    const std::string i = std::to_string(in.Next()), j = std::to_string(in.Next());
    const unsigned k = in.Next();
    const std::string a = "N(" + i + ")", b = "N(" + j + ")", c = "N(" + std::to_string(k) + ")";
    switch (op) {
        case 0: return a + ".appendChild(" + b + ")";
        case 1: return a + ".insertBefore(" + b + ", " + c + ")";
        case 2: return a + ".parentNode.removeChild(" + a + ")";
        case 3: return a + ".replaceChild(" + b + ", " + c + ")";
        case 4: return "n.push(" + a + ".cloneNode(" + (k & 1 ? "true" : "false") + "))";
        case 5: return std::string("n.push(document.createElement('") + Pick(kTags, k) + "'))";
        case 6: return "n.push(document.createTextNode('w" + i + "'))";
        case 7: return a + ".innerHTML = '" + Pick(kSnippets, k) + "'";
        case 8: return a + ".setAttribute('" + Pick(kAttributes, k) + "', '" + Pick(kValues, k >> 4) + "')";
        case 9: return a + ".style." + Pick(kStyles, k);
        case 10: return "n.push(" + a + ".offsetWidth + " + a + ".offsetTop)";
        case 11: return a + (k & 1 ? ".normalize()" : ".splitText(" + std::to_string(k % 5) + ")");
        case 12: return "document.getElementById('s').options.length = " + std::to_string(k % 8);
        case 13: return "document.getElementById('s').options[" + std::to_string(k % 8) + "] = new Option('o" + i + "')";
        case 14: return a + ".removeAttribute('" + Pick(kAttributes, k) + "')";
        case 15:
            // The next call runs later, from a timer.
            if (nesting > 3) return "0";
            return "setTimeout(function () { go(function () { " + Call(in, nesting + 1) + "; }); }, " +
                   std::to_string(k % 3) + ")";
        case 16: return a + ".nodeValue = 'v" + j + "'";
        case 17:
            return "setTimeout(function () { document.open(); document.write('" + std::string(Pick(kSnippets, k)) +
                   "'); document.close(); }, 0)";
        case 18:
            return "var x = new XMLHttpRequest(); x.onreadystatechange = function () { " +
                   std::string(k & 1 ? "x.abort()" : "n.push(x.readyState)") +
                   " }; x.open('GET', 'data:text/plain,x', " + (k & 2 ? "true" : "false") + "); x.send(null); " +
                   (k & 4 ? "x.abort()" : "0");
        case 19: return "location.hash = 'h" + std::to_string(k % 4) + "'";
        case 20: return a + ".className = '" + Pick(kValues, k) + "'";
        case 21: return a + (k & 1 ? ".click()" : k & 2 ? ".focus()" : ".blur()");
        case 22: return a + ".appendChild(document.createElement('iframe'))";
        case 23: return a + ".scrollTop = " + std::to_string(k * 10);
        case 24: return a + ".appendChild(" + b + ".cloneNode(true))";
        case 25: return "n.push(" + a + ".firstChild, " + a + ".nextSibling, " + a + ".parentNode)";
        case 26: return "n.push(" + a + ".childNodes, " + a + ".getElementsByTagName('*')[" + j + "])";
        default: return a + ".innerHTML = " + b + ".innerHTML + '" + Pick(kSnippets, k) + "'";
    }
}

std::string PageOf(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '<') return std::string(reinterpret_cast<const char*>(data), size);
    Bytes in(data, size);
    std::string page = kPageStart;
    for (int calls = 0; in.More() && calls < 200; ++calls) page += "go(function () { " + Call(in, 0) + "; });\n";
    return page + kPageEnd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Preferences::SetDefaultFonts();
    Preferences::sJScriptUseTimeout = 1;
    Preferences::sJScriptTimeout = 1;
    ScriptBridge::Install(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page = PageOf(data, size);
    // TOLM_DOM_FUZZ_PAGES=1 prints each page, so that a finding can be read and cut down.
    static const bool print = std::getenv("TOLM_DOM_FUZZ_PAGES") != nullptr;
    if (print) std::fprintf(stderr, "%s\n", page.c_str());
    {
        HeadlessPage view(200, 150);
        std::string failure;
        // A page that does not finish in time is drawn as it stands: only a fault counts.
        (void)view.LoadBytes("file:///nonexistent/fuzz/page.html", "text/html", "utf-8",
                             std::vector<char>(page.begin(), page.end()), 5, failure);
        // What the timers do, and the layout after it.
        Document& document = view.GetDocument();
        (void)HeadlessPage::PumpUntil([&] { return document.CountScriptTimers() == 0; }, 1);
        (void)view.WaitForLayout(2);
        if (Node* root = view.GetDocument().GetRootNode()) {
            GrafPort canvas{200, 150};
            StPortSaver saver;
            SetPort(&canvas);
            Rect update{0, 0, 150, 200};
            NodePainter::Draw(root, update);
        }
    }
    // The page's finished main-thread requests (an alert from the parser's thread) go with it,
    // as when the program stops its scripts.
    CallInMainThread::DeleteFinished();
    return 0;
}
