// Page scripts reach the HTML objects: element members answered by the page, the document's
// title, cookie and collections, form controls and a select's options edited, tables
// walked and edited, element style by its script names, geometry after changes, and the
// Image object's life.

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/PString.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/host/ZephHTML.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The script is the body of a function, so it must return what it wants compared; the value is
// turned into text. Most rows join an array, in which null and undefined leave an empty place: [1,
// null, 2].join() reads "1,,2". That is why some expected texts have two commas in a row or end in
// one.
struct HTMLCase {
    const char* what;
    const char* body;
    const char* script;
    const char* expected;
};

// Works one UTF-16 unit at a time, so a character outside ASCII becomes one question mark, or two
// when it takes a surrogate pair. Expected texts therefore have to be ASCII.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// Run gives a script a page of its own, while Eval runs one in a page the test keeps, for tests
// that take several steps. Expect puts a table of rows through Run. What a script does to its page
// ends with that page, but the cookie store and the preferences are shared by the process, so
// tests that touch them set them up and put them back themselves.
class HTMLDOM : public ScriptPageTest {
protected:
    // Loads a page whose body holds `body`, then runs `script` as a function body in it
    // once the page is there; answers what the function returned, as text ("threw" and
    // the DOMException code or the error when it threw).
    std::string Run(const std::string& body, const std::string& script,
                    const std::string& url = "http://example.test/page.html") {
        // The page lives for this one call, so edits to the document do not reach the next row.
        HeadlessPage page(400, 300);
        if (!LoadHTML(page, "<html><head><title>Start</title></head><body>" + body + "</body></html>", url))
            return "not loaded";
        return Eval(page, script);
    }

    // Each call wraps the script in a function, so its `var` names are gone afterwards; a step
    // that must leave something for a later one stores it on `window`, as the image test does with
    // window.pic. Globals made by the page's own scripts can be read.
    static std::string Eval(HeadlessPage& page, const std::string& script) {
        std::u16string result;
        // The inner function lets the script use return, and String() runs inside the try, so an
        // error while converting is caught too. An error with a code gives "threw 1"; one without
        // gives its name, as in "threw RuntimeError". The closing brackets follow on the same
        // line, so a script must not end in a // comment.
        const std::string call =
            "javascript:(function(){ try { return String((function(){" + script +
            "})()); } catch (e) { return 'threw ' + (e.code !== undefined ? e.code : e.name); } })()";
        GetDocumentScripting().ResolveJavaScriptURL(page.GetDocument(), call.c_str(), result);
        return Narrow(result);
    }

    // Takes the row count from the array. A failing row is reported under its `what` text and the
    // rows after it still run.
    template <size_t N>
    void Expect(const HTMLCase (&cases)[N]) {
        for (const HTMLCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Run(c.body, c.script), c.expected);
        }
    }
};

}  // namespace

// The geometry row adds up the box: 100 wide, 5 of padding and 2 of border on both sides make
// offsetWidth 114; without the borders clientWidth is 110. After the width is set to 150 the next
// read gives 164, so a read has to bring the layout up to date by itself.
TEST_F(HTMLDOM, ElementMembersAnswerFromThePage) {
    // Several rows check that something is left alone: an unknown place given to
    // insertAdjacentHTML adds nothing, a write to offsetWidth is dropped, and scrollIntoView on a
    // box does not move the box's own scrollTop of 30. In the load states row the iframe answers a
    // window, and nothing is active, so the text ends with a comma.
    const HTMLCase cases[] = {
        {"attribute members", "<p id=a class=x title=t lang=en dir=rtl>x</p>",
         "var p = document.getElementById('a'); p.className = 'y z'; p.title = 'u';"
         " return [p.id, p.className, p.getAttribute('class'), p.title, p.lang, p.dir].join()",
         "a,y z,y z,u,en,rtl"},
        {"name of an element without one is empty", "<p id=a>x</p>",
         "return '[' + document.getElementById('a').name + ']'", "[]"},
        {"parentElement, children, contains", "<div id=d><p>1</p>text<p>2</p></div>",
         "var d = document.getElementById('d'); var p = d.children[1];"
         " return [d.children.length, p.parentElement === d, d.contains(p), p.contains(d), d.contains('x'),"
         " document.body.contains(d)].join()",
         "2,true,true,false,false,true"},
        {"innerText read and written", "<div id=d>a<b>b</b><i>c</i></div>",
         "var d = document.getElementById('d'); var before = d.innerText; d.innerText = 'x<y';"
         " return before + '/' + d.innerHTML + '/' + d.childNodes.length",
         "abc/x&lt;y/1"},
        {"insertAdjacentHTML in each place, any case", "<div id=p><b id=d>m</b></div>",
         "var d = document.getElementById('d'); d.insertAdjacentHTML('beforeBegin', '<i>1</i>');"
         " d.insertAdjacentHTML('AFTERBEGIN', '2'); d.insertAdjacentHTML('beforeend', '3');"
         " d.insertAdjacentText('afterEnd', '<4>'); d.insertAdjacentHTML('nowhere', 'x');"
         " return document.getElementById('p').innerHTML",
         "<i>1</i><b id=\"d\">2m3</b>&lt;4&gt;"},
        {"geometry with the layout brought up to date",
         "<div id=d style='width: 100px; padding: 5px; border: 2px solid; margin-left: 10px'>x</div>",
         "var d = document.getElementById('d'); var before = d.offsetWidth + ',' + d.clientWidth + ',' + d.clientLeft;"
         " d.style.width = '150px'; return before + '/' + d.offsetWidth + ',' + (d.offsetParent === document.body)",
         "114,110,2/164,true"},
        {"offsetHeight follows new content", "<div id=d><div style='height: 20px'></div></div>",
         "var d = document.getElementById('d'); var h = d.offsetHeight;"
         " d.innerHTML = '<div style=\"height: 60px\"></div>'; return h + ',' + d.offsetHeight",
         "20,60"},
        {"offsetHeight of lines of text set as markup", "<div id=d style='font: 10px/10px Ahem'>x</div>",
         "var d = document.getElementById('d'); var h = d.offsetHeight;"
         " d.innerHTML = 'a<br>b<br>c'; return h + ',' + d.offsetHeight",
         "10,30"},
        {"a line break a script appends breaks the line", "<div id=d style='font: 10px/10px Ahem'>x</div>",
         "var d = document.getElementById('d'); d.appendChild(document.createElement('br'));"
         " d.appendChild(document.createTextNode('y')); return d.offsetHeight",
         "20"},
        {"class ids and interface objects", "<form id=f></form><table id=t></table>",
         "var f = document.getElementById('f');"
         " return [Object.prototype.toString.call(f), f instanceof HTMLFormElement, f instanceof HTMLElement,"
         " document.getElementById('t') instanceof HTMLTableElement, f.document === document].join()",
         "[object HTMLFormElement],true,true,true,true"},
        {"read-only members keep their values", "<div id=d style='width: 50px'>x</div>",
         "var d = document.getElementById('d'); d.offsetWidth = 5; return d.offsetWidth", "50"},
        {"scrolling a box by script",
         "<div id=d style='width: 50px; height: 20px; overflow: auto'>"
         "<div style='height: 100px'></div></div>",
         "var d = document.getElementById('d'); var before = d.scrollTop; d.scrollTop = 30; d.scrollLeft = 0;"
         " d.scrollIntoView(); d.scrollIntoView(false); return [before, d.scrollTop, d.scrollLeft].join()",
         "0,30,0"},
        {"load states", "<img id=i><iframe id=f></iframe><script>window.early = document.readyState</script>",
         "return [early, document.readyState, document.getElementById('i').readyState,"
         " document.getElementById('f').contentWindow, document.activeElement].join()",
         "loading,complete,complete,[object Window],"},
        {"for-in lists none of the members", "<p id=a>x</p>",
         "var names = []; for (var n in document.getElementById('a')) names.push(n); return names.length", "0"},
    };
    Expect(cases);
}

// A collection is one lasting object that follows the page: document.forms stays the same object
// while its length goes from 1 to 2. An `a` counts as a link by its href and as an anchor by its
// name, so the two in that row give one each.
TEST_F(HTMLDOM, TheDocumentsMembersAndCollections) {
    // A name can stand for several elements. With a form and an image both named `a`, document.a
    // has length 2, while document.forms looks among forms only. An index past the end gives
    // undefined, seen as the empty place before that 2. Storing a property of one's own on a
    // collection throws an error without a code.
    const HTMLCase cases[] = {
        {"title read and written", "",
         "var before = document.title; document.title = 'New one'; return before + '/' + document.title",
         "Start/New one"},
        {"addresses", "", "return document.URL + ' ' + document.referrer.length + ' ' + document.compatMode",
         "http://example.test/page.html 0 CSS1Compat"},
        {"collections are live", "<form name=a></form><img name=i><a href='x'>l</a><a name=n>n</a>",
         "var f = document.forms; var n = f.length; document.body.appendChild(document.createElement('form'));"
         " return [n, f.length, document.forms === f, document.images.length, document.links.length,"
         " document.anchors.length, document.links[0].href, document.plugins === document.embeds].join()",
         "1,2,true,1,1,1,http://example.test/x,true"},
        {"named and indexed entries", "<form name=a id=f1></form><form name=b></form><img name=a>",
         "return [document.forms.b === document.forms[1], document.forms['f1'] === document.forms[0],"
         " document.forms.item(1) === document.forms[1], document.forms.namedItem('b') === document.forms[1],"
         " document.forms('b') === document.forms[1], document.forms[5], document.a.length].join()",
         "true,true,true,true,true,,2"},
        {"the document's names give forms and images", "<form name=login><input name=user value=me></form>",
         "return document.login.user.value + ',' + document.login.elements.length + ',' + typeof document.nothing",
         "me,1,undefined"},
        {"a name shared by elements gives an array", "<img name=p id=one><img name=p>",
         "var p = document.images.p; return [p.length, p[0].id, p instanceof Array].join()", "2,one,true"},
        {"expandos on a collection are refused", "", "document.forms.x = 1; return 'kept'", "threw RuntimeError"},
        {"getElementsByName", "<input name=q><input name=q><input name=r>",
         "return document.getElementsByName('q').length", "2"},
    };
    Expect(cases);
}

// The store is shared by the process, so it is emptied first; a cookie left there by another test
// would show in the texts compared below.
TEST_F(HTMLDOM, CookiesFollowTheStoresRules) {
    Cookie::RemoveAll();
    CURL page("http://cookies.test/page.html");
    // Added straight to the store, as the server's cookies would be, and so before a page exists.
    // The HttpOnly one must stay out of document.cookie.
    Cookie::Add(&page, "server=1; HttpOnly", nullptr);
    Cookie::Add(&page, "plain=2", nullptr);
    // The script reads, writes three cookies and reads again. `mine` is an ordinary one; `sneaky`
    // asks for HttpOnly and does not show on either page; `safe` is missing from the second read
    // because this page came over http.
    const std::string script =
        "var before = document.cookie; document.cookie = 'mine=3; path=/'; document.cookie = 'sneaky=4; HttpOnly';"
        " document.cookie = 'safe=5; Secure'; return before + ' | ' + document.cookie";
    EXPECT_EQ(Run("", script, "http://cookies.test/page.html"), "plain=2 | plain=2; mine=3");
    // The secure cookie shows on the secure page only; the server's HttpOnly one stays hidden.
    EXPECT_EQ(Run("", "return document.cookie", "https://cookies.test/page.html"), "plain=2; mine=3; safe=5");
    // Leaves the store empty for the tests that follow.
    Cookie::RemoveAll();
}

// The current state of a control and its markup are kept apart: after a script writes value,
// defaultValue is still the attribute's "a", and reset brings that back. Likewise checked goes
// false while defaultChecked stays true, and status is another name for checked.
TEST_F(HTMLDOM, FormControls) {
    // In the select row `b` is chosen by the markup, so value is its attribute "x"; at
    // selectedIndex 0 the option has no value attribute and its text "a" is answered instead.
    // Choosing an option of a single select clears the other, so a script never sees two chosen
    // there. A control named "action" hides the form's own member of that name.
    const HTMLCase cases[] = {
        {"text value is the typed value, defaultValue the attribute", "<form><input id=t value=a></form>",
         "var t = document.getElementById('t'); t.value = 'b';"
         " return [t.value, t.defaultValue, t.type, t.form === document.forms[0]].join()",
         "b,a,text,true"},
        {"checked and status are one state", "<input type=checkbox id=c checked>",
         "var c = document.getElementById('c'); var a = c.checked; c.status = false;"
         " return [a, c.checked, c.defaultChecked, c.type].join()",
         "true,false,true,checkbox"},
        {"radio buttons by name in a form",
         "<form name=f><input type=radio name=r value=1><input type=radio name=r value=2 checked></form>",
         "var r = document.f.r; return [r.length, r[1].checked, r[0].value, document.f.elements.length].join()",
         "2,true,1,2"},
        {"a control named like a form member hides it", "<form id=f><input name=action value=v></form>",
         "return document.getElementById('f').action.value", "v"},
        {"select value, selectedIndex and options", "<select id=s><option>a<option value=x selected>b</select>",
         "var s = document.getElementById('s'); var v = s.value; s.selectedIndex = 0;"
         " return [v, s.value, s.options.length, s.options[1].text, s.options[1].index, s[1] === s.options[1],"
         " s.options === s.options, s.type].join()",
         "x,a,2,b,1,true,true,select-one"},
        {"selecting an option of a single select deselects the others",
         "<select id=s><option selected>a<option>b</select>",
         "var s = document.getElementById('s'); s.options[1].selected = true;"
         " return [s.options[0].selected, s.options[1].selected, s.selectedIndex].join()",
         "false,true,1"},
        {"types of the other controls",
         "<textarea id=a>t</textarea><button id=b type=reset>r</button><select id=m multiple></select>",
         "return [document.getElementById('a').type, document.getElementById('b').type,"
         " document.getElementById('m').type, document.getElementById('a').value].join()",
         "textarea,reset,select-multiple,t"},
        {"disabled, readOnly and maxLength", "<input id=t maxlength=5>",
         "var t = document.getElementById('t'); t.disabled = true; t.readOnly = true;"
         " return [t.disabled, t.readOnly, t.maxLength, t.hasAttribute('readonly')].join()",
         "true,true,5,true"},
        {"clicking a checkbox toggles it", "<input type=checkbox id=c>",
         "var c = document.getElementById('c'); c.click(); return c.checked", "true"},
        {"reset brings the markup's values back", "<form id=f><input id=t value=a></form>",
         "var t = document.getElementById('t'); t.value = 'b'; document.getElementById('f').reset(); return t.value",
         "a"},
    };
    Expect(cases);
}

// A file input's chooser opens for the user's own click (here a javascript: URL the user
// runs), never for the page's script as it loads: that one could put the dialog up unasked.
TEST_F(HTMLDOM, OnlyTheUsersClickOpensTheFileChooser) {
    // Stands in for the system's file dialog while it exists: the constructor registers it and the
    // destructor takes it off again, so no pointer to this local object is left behind. It is
    // declared before the page, so the page is destroyed first.
    struct CountingChooser final : FileChooser {
        CountingChooser() { SetFileChooser(this); }
        ~CountingChooser() override { SetFileChooser(nullptr); }
        // Counts the request and answers false with no files, so nothing waits for a user.
        bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override {
            ++asked;
            return false;
        }
        bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return false; }
        bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
        int asked = 0;
    } chooser;
    HeadlessPage page(400, 300);
    // The page clicks twice without the user: directly while it loads, and from a timer that runs
    // later, outside the loading script.
    ASSERT_TRUE(LoadHTML(page, "<input type=file id=f><script>document.getElementById('f').click();"
                               " setTimeout(\"document.getElementById('f').click()\", 0)</script>"));
    // The timer's click must have happened before the count is read, or the zero below would prove
    // nothing; no timers left means it has run.
    HeadlessPage::PumpUntil([&] { return page.GetDocument().CountScriptTimers() == 0; }, 30);
    EXPECT_EQ(chooser.asked, 0);
    // The same click through Eval counts as the user's own and is the one that reaches the
    // chooser. The script returns 1 to show that it ran to its end, even though no file was
    // chosen.
    EXPECT_EQ(Eval(page, "document.getElementById('f').click(); return 1"), "1");
    EXPECT_EQ(chooser.asked, 1);
}

// Where an option is added or removed, the selection stays with its option and not with its
// number. Adding `c` before index 0 moves the selected `one` to index 1, so the report ends in #1.
// Removing the selected option makes the one left the selection, and an empty list answers -1.
TEST_F(HTMLDOM, EditingTheOptionsOfASelect) {
    // Each script edits a select of the options one(1) two(2) and answers the options' texts
    // (value in brackets when it differs) and the selected index.
    const char* const body = "<select id=s><option value=1>one<option value=2>two</select>";
    // Begins with a semicolon because the edits are written without one. An edit that returns by
    // itself, as those that expect an error do from their catch, leaves before this part; if the
    // error does not come, the report runs and the failure shows the list as it became. Empty
    // options add only their separating space, so length 4 gives three spaces before #0.
    const char* const report =
        "; var o = []; for (var i = 0; i < s.options.length; i++) o.push(s.options[i].text + (s.options[i].value !="
        " s.options[i].text ? '[' + s.options[i].value + ']' : '')); return o.join(' ') + ' #' + s.selectedIndex";
    // There is no field for the body because the rows share the one select. The numbers expected
    // from refusals are DOMException codes: 1 for an index out of range, 8 for something not
    // found, 11 for an invalid state.
    const struct {
        const char* what;
        const char* edit;
        const char* expected;
    } cases[] = {
        {"length 0 empties it", "s.options.length = 0", " #-1"},
        {"length 4 adds empty options", "s.length = 4", "one[1] two[2]   #0"},
        {"writing past the end makes the options up to there", "s.options[3] = new Option('x', 'y')",
         "one[1] two[2]  x[y] #0"},
        {"writing an index replaces that option", "s.options[0] = new Option('z')", "z two[2] #0"},
        {"null removes", "s.options[0] = null", "two[2] #0"},
        {"a selected new option becomes the selection", "s.options[2] = new Option('n', 'v', false, true)",
         "one[1] two[2] n[v] #2"},
        {"add at the end", "s.add(new Option('c', '3'), null)", "one[1] two[2] c[3] #0"},
        {"add before an option", "s.add(new Option('c', '3'), s.options[1])", "one[1] c[3] two[2] #0"},
        {"add before an index", "s.add(new Option('c', '3'), 0)", "c[3] one[1] two[2] #1"},
        {"add an option element", "var e = document.createElement('option'); e.text = 'el'; s.add(e)",
         "one[1] two[2] el #0"},
        {"remove", "s.remove(0)", "two[2] #0"},
        {"remove out of range changes nothing", "s.remove(5)", "one[1] two[2] #0"},
        {"options.add and options.remove", "s.options.add(new Option('c')); s.options.remove(1)", "one[1] c #0"},
        {"selectedIndex", "s.options.selectedIndex = 1", "one[1] two[2] #1"},
        {"a string by index is refused", "try { s.options[0] = 'x' } catch (e) { return e.name }", "RuntimeError"},
        {"add with a string is refused", "try { s.add('x') } catch (e) { return e.code }", "11"},
        {"add before a string is refused", "try { s.add(new Option('c'), 'x') } catch (e) { return e.code }", "8"},
        // Growth past ten thousand options is refused whole, and the list stays as it was.
        {"a length past the limit is refused",
         "try { s.options.length = 2147483647 } catch (e) { return e.code + ' ' + s.options.length }", "1 2"},
        {"an index past the limit is refused",
         "try { s.options[2147483646] = new Option('x') } catch (e) { return e.code + ' ' + s.options.length }",
         "1 2"},
        {"up to the limit grows", "s.options.length = 10000; return s.options.length", "10000"},
        {"add before another select's option is refused",
         "var t = document.createElement('select'); t.add(new Option('o'));"
         " try { s.add(new Option('c'), t.options[0]) } catch (e) { return e.code }",
         "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The declaration of `s`, the edit and the report are joined into one function body, so an
        // edit can use `s` and must not declare `i` or `o` for its own use.
        EXPECT_EQ(Run(body, std::string("var s = document.getElementById('s'); ") + c.edit + report), c.expected);
    }
}

// The rows of a table are counted across its sections, those of a section within it. The row `r`
// is third in the table and second in its body, so rowIndex is 2 and sectionRowIndex 1. Rows of a
// table inside a cell do not count for the outer one.
TEST_F(HTMLDOM, Tables) {
    // Used by several rows: a caption, a head with one row, and a body with two rows of two cells.
    // There is no foot, so t.tFoot is null.
    const char* const table =
        "<table id=t><caption>c</caption><thead><tr id=h><th>h</th></tr></thead>"
        "<tbody><tr><td>1</td><td id=x>2</td></tr><tr id=r><td>3</td><td>4</td></tr></tbody></table>";
    // An index of -1 means the end. insertRow(1) puts the row before the body's first one, so its
    // parent is TBODY, and after insertRow(-1) the last row is rows[4]. In the delete row, the
    // head's row goes first, then a cell of the new first row, then the last row: one row with one
    // cell is left, "1:1". The foot is made before the head, yet the children still come out as
    // caption, head, foot, body.
    const HTMLCase cases[] = {
        {"rows, bodies, cells and indexes", table,
         "var t = document.getElementById('t'); var r = document.getElementById('r');"
         " return [t.rows.length, t.tBodies.length, t.tBodies[0].rows.length, r.cells.length, r.rowIndex,"
         " r.sectionRowIndex, document.getElementById('x').cellIndex, t.caption.tagName, t.tHead.id, t.tFoot,"
         " t.rows === t.rows].join()",
         "3,1,2,2,2,1,1,CAPTION,,,true"},
        {"insertRow and insertCell", table,
         "var t = document.getElementById('t'); var row = t.insertRow(1); row.insertCell(0).innerHTML = 'n';"
         " var last = t.insertRow(-1); last.insertCell(-1);"
         " return [t.rows.length, t.rows[1].cells[0].innerHTML, row.parentNode.tagName, t.rows[4] === last].join()",
         "5,n,TBODY,true"},
        {"insertRow into an empty table makes a body", "<table id=t></table>",
         "var t = document.getElementById('t'); t.insertRow(0).insertCell(0); return t.innerHTML",
         "<tbody><tr><td></td></tr></tbody>"},
        {"deleteRow and deleteCell", table,
         "var t = document.getElementById('t'); t.deleteRow(0); t.rows[0].deleteCell(1); t.deleteRow(-1);"
         " return t.rows.length + ':' + t.rows[0].cells.length",
         "1:1"},
        {"an index past the end is refused", table, "document.getElementById('t').insertRow(9)", "threw 1"},
        {"deleting a missing row is refused", "<table id=t></table>", "document.getElementById('t').deleteRow(0)",
         "threw 1"},
        {"caption, head and foot made once, in their places", "<table id=t><tr><td>1</td></tr></table>",
         "var t = document.getElementById('t'); var f = t.createTFoot(); var h = t.createTHead();"
         " var same = t.createTHead() === h; t.createCaption(); var names = [];"
         " for (var n = t.firstChild; n; n = n.nextSibling) names.push(n.tagName);"
         " t.deleteCaption(); return same + ':' + names.join() + ':' + t.caption",
         "true:CAPTION,THEAD,TFOOT,TBODY:null"},
        {"nested tables are not counted", "<table id=t><tr><td><table><tr><td>i</td></tr></table></td></tr></table>",
         "return document.getElementById('t').rows.length", "1"},
    };
    Expect(cases);
}

TEST_F(HTMLDOM, LinksAndImages) {
    // Image and Option work with and without `new`. An image that was given no address is complete
    // from the start. Option's third argument is the default state and its fourth the current one,
    // so Option('a', 'b', 1, 0) has defaultSelected true and selected false; an option in no
    // select has index -1.
    const HTMLCase cases[] = {
        {"a link as a string is its address", "<a id=a href='http://h.test:81/p/q?s=1#f'>t</a><a id=b>n</a>",
         "var a = document.getElementById('a');"
         " return ['' + a, a.protocol, a.host, a.hostname, a.port, a.pathname, a.search, a.hash, a.text,"
         " '[' + document.getElementById('b') + ']'].join()",
         "http://h.test:81/p/q?s=1#f,http:,h.test:81,h.test,81,/p/q,?s=1,#f,t,[]"},
        {"a part written makes the link's whole address", "<a id=a href='http://h.test/p?q#f'>t</a><a id=b>n</a>",
         "var a = document.getElementById('a'); a.hash = '#g'; a.search = 'x=1'; a.pathname = '/r';"
         " a.host = 'k.test:82'; a.protocol = 'https:'; var b = document.getElementById('b'); b.hash = 'h';"
         " return a.href + ' ' + b.getAttribute('href')",
         "https://k.test:82/r?x=1#g null"},
        {"image members", "<img id=i src='pic.png' width=30 alt=a>",
         "var i = document.getElementById('i'); i.height = 12;"
         " return [i.src, i.width, i.height, i.alt, i.getAttribute('height')].join()",
         "http://example.test/pic.png,30,12,a,12"},
        {"Image and Option constructors", "",
         "var i = new Image(10, 20); var j = Image(); var o = new Option(); var p = Option('a', 'b', 1, 0);"
         " return [i.width, i.height, i.tagName, j.complete, o.text === '', o.value === '', o.selected, o.index,"
         " p.text, p.value, p.defaultSelected, p.selected].join()",
         "10,20,IMG,true,true,true,false,-1,a,b,true,false"},
    };
    Expect(cases);
}

// Writing a style property changes the style attribute's text. In the first row color set to null
// goes, margin-left stays in front, and the new declarations follow in the order they were
// written. cssFloat and styleFloat are two names for the one property float, so what is written by
// the first is read by the second.
TEST_F(HTMLDOM, StyleBySciptNames) {
    // A name that is no style property is stored as an ordinary property of the object and does
    // not become a declaration. A known property without a value reads as an empty string and is
    // still found by `in`, which scripts use to test for support. The computed colour comes back
    // in rgb form, not as it was written.
    const HTMLCase cases[] = {
        {"inline style read and written", "<p id=a style='color: red; margin-left: 2px'>x</p>",
         "var s = document.getElementById('a').style; var before = s.color + ',' + s.marginLeft;"
         " s.backgroundColor = 'blue'; s.color = null; s.cssFloat = 'left'; s.zIndex = 3;"
         " return before + '/' + document.getElementById('a').getAttribute('style') + '/' + s.styleFloat",
         "red,2px/margin-left: 2px; background-color: blue; float: left; z-index: 3/left"},
        {"a property without a value reads empty, a name that is none is an ordinary property", "<p id=a>x</p>",
         "var s = document.getElementById('a').style; s.nothingLikeThis = 5;"
         " return '[' + s.color + '],' + s.nothingLikeThis + ',' + ('color' in s)",
         "[],5,true"},
        {"the style functions", "<p id=a style='color: red'>x</p>",
         "var s = document.getElementById('a').style; var old = s.removeProperty('color'); s.setProperty('width', "
         "'5px');"
         " return old + ',' + s.getPropertyValue('width') + ',' + s.color.length",
         "red,5px,0"},
        {"display none takes the element out of the layout", "<div id=a style='height: 30px'>x</div>",
         "var a = document.getElementById('a'); var h = document.body.offsetHeight; a.style.display = 'none';"
         " return h + ',' + document.body.offsetHeight",
         "30,0"},
        {"computed style", "<style>p { color: #00ff00 }</style><p id=a>x</p>",
         "return document.getElementById('a').currentStyle.color", "rgb(0, 255, 0)"},
    };
    Expect(cases);
}

// Uses no page: the name table is asked directly, so this is a plain TEST and not one of the
// fixture's.
TEST(HTMLStyleNames, CamelCaseToCSS) {
    // A known name gets its dashes, and three names lead to "float". A name that is not known
    // comes back as it was given: borderRadius keeps its capital, and backgroundcolor, without
    // one, does not match backgroundColor.
    const struct {
        const char* script;
        const char* css;
    } names[] = {
        {"backgroundColor", "background-color"},
        {"zIndex", "z-index"},
        {"borderTopWidth", "border-top-width"},
        {"listStyleType", "list-style-type"},
        {"cssFloat", "float"},
        {"styleFloat", "float"},
        {"align", "float"},
        {"color", "color"},
        {"display", "display"},
        {"borderRadius", "borderRadius"},
        {"backgroundcolor", "backgroundcolor"},
    };
    // Compares the characters and not the pointers, with the script name in the message, since the
    // loop sets no trace.
    for (const auto& name : names) EXPECT_STREQ(ZephHTML::cssPropertyName(name.script), name.css) << name.script;
    EXPECT_EQ(ZephHTML::cssPropertyName(nullptr), nullptr);
}

// Follows a picture made by `new Image()` through its life: no address, loading, loaded while in
// no document, and at last put into the page.
TEST_F(HTMLDOM, AnImageLoadsOutsideThePage) {
    // TOLM_SOURCE_DIR must be set when the tests run, since a std::string cannot be made from a
    // null pointer.
    const std::string folder = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/paint/";
    HeadlessPage page(400, 300);
    // The page's address lies in the fixture folder, so the bare file names given to src below
    // resolve to files there.
    ASSERT_TRUE(LoadHTML(page, "<html><body><p>x</p></body></html>", "file://" + folder + "page.html"));
    // No address yet: nothing to wait for.
    EXPECT_EQ(Eval(page, "window.pic = new Image(); window.bad = new Image(); return pic.complete"), "true");
    // Nothing has been pumped since src was set, so the load cannot have finished and complete is
    // false at once.
    EXPECT_EQ(Eval(page, "pic.src = 'dom-table.png'; bad.src = 'no-such-picture.png'; return pic.complete"), "false");
    // Asks again through Eval while the events run. This works because the picture is kept on
    // `window`; a `var` of the first call would be gone by now.
    EXPECT_TRUE(
        HeadlessPage::PumpUntil([&] { return Eval(page, "return pic.complete") == "true"; }, TestDeadline().count()));
    // The loaded picture has a width although it is in no document. The one whose file does not
    // exist must not pass for complete.
    EXPECT_EQ(Eval(page, "return [pic.width > 0, pic.src.indexOf('dom-table.png') > 0, bad.complete].join()"),
              "true,true,false");
    // Put into the page it shows as any picture.
    EXPECT_EQ(
        Eval(page, "document.body.appendChild(pic); return document.images.length + ',' + document.images[0].complete"),
        "1,true");
}

// The arguments of find are the text, whether case counts, and whether to search backwards.
// 'ALPHA' with case asked for misses "alpha"; without it the same word is found.
TEST_F(HTMLDOM, WindowFindSearchesThePageWithTheScriptsWordsAndKeepsTheUsersOwn) {
    // Known values are put in place first. The searches below use other words, ask for case and go
    // backwards, so a search that wrote its own settings here would change at least one of the
    // three.
    SetPString(Preferences::sSearchKeyword, "user words");
    Preferences::sSearchCase = 0;
    Preferences::sSearchForward = 1;
    const HTMLCase cases[] = {
        {"a word on the page, then one that is not", "<p>alpha beta</p>",
         "return [window.find('beta'), window.find('gamma')].join()", "true,false"},
        {"case when asked for", "<p>alpha</p>", "return [window.find('ALPHA', true), window.find('ALPHA')].join()",
         "false,true"},
        {"backwards", "<p>alpha beta</p>", "return window.find('alpha', false, true)", "true"},
    };
    Expect(cases);
    // PStringView reads the Pascal string back as text. With the two checks below it covers the
    // words, the case setting and the direction.
    EXPECT_EQ(PStringView(Preferences::sSearchKeyword), "user words");
    EXPECT_EQ(Preferences::sSearchCase, 0);
    EXPECT_EQ(Preferences::sSearchForward, 1);
}

// Takes one page through three states: the sheet is for print and does not apply, then for the
// screen, then for print again. The height of #a shows whether the imported sheet applies.
TEST_F(HTMLDOM, ALinksMediaSetByAScriptChooseWhereItsSheetAndItsImportsApply) {
    // The linked sheet sets #a's height only through the sheet it imports.
    const std::string folder = std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/paint/";
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<html><head><link id=l rel=stylesheet media=print href='linked.css'></head>"
                         "<body><div id=a>x</div></body></html>",
                         "file://" + folder + "page.html"));
    const std::string height = "return document.getElementById('a').offsetHeight";
    // The starting point: unless the height differs from 30 here, the wait for 30 below would pass
    // without the change of media.
    EXPECT_NE(Eval(page, height), "30");
    Eval(page, "document.getElementById('l').setAttribute('media', 'projection, screen')");
    // The sheet and its import are loaded as files, so the new height may come some time after the
    // attribute changes; the layout is asked again until it does.
    EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return Eval(page, height) == "30"; }, TestDeadline().count()));
    // This time the member is written and not the attribute, so both ways of changing the media
    // are covered.
    Eval(page, "document.getElementById('l').media = 'print'");
    EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return Eval(page, height) != "30"; }, TestDeadline().count()));
}

// The document's colour members have no store of their own. Writing document.bgColor shows in the
// body's bgcolor attribute, and writing the body's text shows in document.fgColor. The body has no
// link colour, so document.linkColor is empty and the joined text ends with a comma.
TEST_F(HTMLDOM, DocumentColoursAreTheBodysAttributes) {
    EXPECT_EQ(Run("<p>x</p>",
                  "document.bgColor = '#00ff00'; document.body.text = 'red';"
                  " return [document.body.bgColor, document.body.getAttribute('bgcolor'), document.fgColor,"
                  " document.linkColor].join()"),
              "#00ff00,#00ff00,red,");
}

// The same script is run with the setting off and on. Off, `all` is undefined on the document and
// on elements, so a page that tests for it takes its other branch.
TEST_F(HTMLDOM, AllCollectionsComeWithTheOldObjectModelSetting) {
    const char* body = "<div id=d><p id=p>x<b>y</b></p></div>";
    // With the setting on, d.all holds what is inside the div and not the div itself: P at index 0
    // and B at index 1, so length is 2. The document's collection also finds an element by its id.
    const char* script =
        "var d = document.getElementById('d');"
        " if (!document.all) return typeof document.all + ',' + typeof d.all;"
        " return [d.all.length, d.all[1].tagName, document.all.p === document.getElementById('p'),"
        " document.all.length > 3].join()";
    // The setting is shared by the process, so it is saved here and put back at the end. The
    // checks between are EXPECT and not ASSERT, which would leave the test before the value is
    // restored.
    const UInt8 saved = Preferences::sScript.mEngineFlag0;
    // Run before the setting is touched, so this also expects the setting to be off by default.
    EXPECT_EQ(Run(body, script), "undefined,undefined");
    // Set before Run makes its page, so the new page is built with the setting on.
    Preferences::sScript.mEngineFlag0 = 1;
    EXPECT_EQ(Run(body, script), "2,B,true,true");
    Preferences::sScript.mEngineFlag0 = saved;
}

// An entity's script runs while the markup is parsed, in the page's own scope: `size` is set to 3
// by a script standing before the paragraph, so dir becomes "6". An entity whose script fails
// stays in the attribute as written.
TEST_F(HTMLDOM, ScriptEntitiesInAttributesAreTheirScriptsValues) {
    EXPECT_EQ(
        Run("<script>var size = 3;</script><p id=a title='&{1+1};' lang=\"&{'e' + 'n'};\" dir='&{size * 2};'>x</p>"
            "<p id=b title='&{nothing.here};'>y</p>",
            "var a = document.getElementById('a');"
            " return [a.title, a.lang, a.dir, document.getElementById('b').title].join()"),
        "2,en,6,&{nothing.here};");
}

// Uses the parser and the serializer together: a piece of XML is parsed, read through the DOM and
// written back unchanged, and an element of the HTML page is written with its attribute values
// quoted.
TEST_F(HTMLDOM, DOMParserAndXMLSerializer) {
    // The places are separated by bars because the markup could hold commas. The three empty ones
    // are calls that give nothing and do not throw: a string in place of a node, the method called
    // on an object that is no serializer, and text without markup given to the parser. Both
    // constructors also work without `new`.
    EXPECT_EQ(Run("<p id=p class=c>x<b>y</b></p>",
                  "var d = new DOMParser().parseFromString('<r><i a=\"1\">t</i></r>', 'text/xml');"
                  " var s = new XMLSerializer();"
                  " return [d.documentElement.tagName, d.getElementsByTagName('i')[0].getAttribute('a'),"
                  " s.serializeToString(d.documentElement), s.serializeToString(document.getElementById('p')),"
                  " s.serializeToString('x'), XMLSerializer.prototype.serializeToString.call({}, d),"
                  " DOMParser().parseFromString('no markup'), XMLSerializer() instanceof XMLSerializer].join('|')"),
              "r|1|<r><i a=\"1\">t</i></r>|<p id=\"p\" class=\"c\">x<b>y</b></p>||||true");
}

// What script libraries of the old web lean on: each row one fault they stopped at.
TEST_F(HTMLDOM, WhatScriptLibrariesRelyOn) {
    // The last two rows make controls in two ways besides the page's own markup, innerHTML and
    // createElement. In both, the checked, value and selected attributes must reach the control's
    // state and not just its markup. Each marks the second option as selected, so selectedIndex is
    // 1 and not 0.
    const HTMLCase cases[] = {
        {"an index of a node list is in it", "<p>1</p><p>2</p>",
         "var l = document.getElementsByTagName('p'); return [0 in l, 1 in l, 2 in l, '1' in l].join()",
         "true,true,false,true"},
        {"a link's href is absolute", "<a id=a href='x/y.html?q#f'>a</a>",
         "return document.getElementById('a').href", "http://example.test/x/y.html?q#f"},
        {"a fragment's children have the fragment as parent", "",
         "var f = document.createDocumentFragment(); var p = f.appendChild(document.createElement('p'));"
         " return [f.nodeType, p.parentNode.nodeType, p.parentNode === f].join()",
         "11,11,true"},
        {"a tab index set by script reads back", "<a id=a href=x>x</a><input id=b tabindex=2>",
         "var a = document.getElementById('a'), b = document.getElementById('b'); a.tabIndex = 3;"
         " b.setAttribute('tabindex', '4'); return [a.tabIndex, typeof a.tabIndex, b.tabIndex].join()",
         "3,number,4"},
        {"controls made by markup take their attributes", "<div id=d></div>",
         "var d = document.getElementById('d');"
         " d.innerHTML = '<input id=c type=checkbox checked><input id=t value=v>"
         "<select id=s><option>a<option selected>b</select>';"
         " return [document.getElementById('c').checked, document.getElementById('t').value,"
         " document.getElementById('s').selectedIndex].join()",
         "true,v,1"},
        {"controls made by createElement take their attributes", "<div id=d></div>",
         "var i = document.createElement('input'); i.setAttribute('type', 'checkbox'); i.setAttribute('value', 'w');"
         " i.setAttribute('checked', 'checked'); var s = document.createElement('select');"
         " var o = s.appendChild(document.createElement('option')); s.appendChild(document.createElement('option'))"
         ".setAttribute('selected', 'selected'); return [i.value, i.checked, o.selected, s.selectedIndex].join()",
         "w,true,false,1"},
    };
    Expect(cases);

    // Run wraps its body in an html element of its own, which has no id, so the root element needs
    // a page loaded directly.
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<html id=root><body><p id=p>x</p></body></html>"));
    EXPECT_EQ(Eval(page, "return document.getElementById('root') === document.documentElement"), "true")
        << "the root element's id is found";
    // The id is changed by a script this time, and the lookup must follow the new value.
    EXPECT_EQ(Eval(page, "document.documentElement.id = 'top'; return document.getElementById('top') != null"),
              "true");
}

// The failures a DOM conformance run found, one row each.
TEST_F(HTMLDOM, WhatTheDOMSuitesFoundMissing) {
    // A count running past the end of the text is cut to what is there. From "abcdef", 100
    // characters from 2 give "cdef"; deleting 100 from 4 leaves "abcd"; replacing 100 from 1 by Z
    // leaves "aZ". The cite members give the attribute as written, unlike a link's href, which is
    // made absolute.
    const HTMLCase cases[] = {
        {"a new attribute's value is empty", "", "var a = document.createAttribute('x'); return '[' + a.value + ']'",
         "[]"},
        {"character data counts past the end clamp", "<p id=p>abcdef</p>",
         "var t = document.getElementById('p').firstChild; var s = t.substringData(2, 100); t.deleteData(4, 100);"
         " var d = t.data; t.replaceData(1, 100, 'Z'); return [s, d, t.data].join()",
         "cdef,abcd,aZ"},
        {"a row in no table has no index", "", "return document.createElement('tr').rowIndex", "-1"},
        {"cite of quotations and changes, as written", "<q id=q cite='c.html'>x</q><ins id=i cite='d.html'"
         " datetime=2001>y</ins>",
         "var i = document.getElementById('i'); return [document.getElementById('q').cite, i.cite, i.dateTime].join()",
         "c.html,d.html,2001"},
    };
    Expect(cases);
}

// The members every element has for its place and its markup, and those of the document's
// structure, text and list elements.
TEST_F(HTMLDOM, StructureAndTextElementMembers) {
    // The indexes count the elements that Run puts around the body: html 0, head 1, title 2, body
    // 3, then p 4, div 5 and b 6. An element outside the page has -1. Changing Run's wrapper
    // changes these numbers.
    const HTMLCase cases[] = {
        {"sourceIndex counts the elements before in source order", "<p id=a>x</p><div><b id=b>y</b></div>",
         "return [document.documentElement.sourceIndex, document.getElementById('a').sourceIndex,"
         " document.getElementById('b').sourceIndex, document.createElement('i').sourceIndex].join()",
         "0,4,6,-1"},
        {"outerText reads the text and writes the element into a text", "<div id=p>1<b id=d>m<i>n</i></b>2</div>",
         "var d = document.getElementById('d'); var before = d.outerText; d.outerText = '<x>';"
         " var p = document.getElementById('p'); return [before, p.innerHTML, p.childNodes.length, d.parentNode].join()",
         "mn,1&lt;x&gt;2,3,"},
        {"outerHTML written replaces the element with the markup's nodes", "<div id=p>1<b id=d>m</b>2</div>",
         "var d = document.getElementById('d'); d.outerHTML = '<i id=n>new</i><u>u</u>';"
         " return [document.getElementById('p').innerHTML, d.parentNode, document.getElementById('d'),"
         " document.getElementById('n').parentNode.id].join()",
         "1<i id=\"n\">new</i><u>u</u>2,,,p"},
        {"the root element and one outside the page cannot be replaced", "<p id=a>x</p>",
         "var r = []; try { document.documentElement.outerHTML = '<p>x</p>' } catch (e) { r.push(e.code) }"
         " try { document.createElement('b').outerText = 'x' } catch (e) { r.push(e.code) }"
         " return r.concat(document.getElementById('a').innerHTML).join()",
         "7,7,x"},
        {"no element makes text ranges", "<p id=a>x</p>",
         "var a = document.getElementById('a'); return [a.isTextEdit, a.parentTextEdit, document.body.isTextEdit].join()",
         "false,,false"},
        {"attribute members of base, pre, br, head, html and body",
         "<base href='http://example.test/dir/' target=main><pre id=pre width=40>x</pre><br id=br clear=left>",
         "var b = document.getElementsByTagName('base')[0], head = document.getElementsByTagName('head')[0];"
         " var html = document.documentElement, body = document.body, pre = document.getElementById('pre');"
         " head.setAttribute('profile', 'http://example.test/p'); html.version = '-//W3C//DTD HTML 4.01//EN';"
         " body.setAttribute('leftmargin', '12'); body.topMargin = 3; pre.width = 60;"
         " return [b.href, b.target, pre.width, pre.getAttribute('width'), document.getElementById('br').clear,"
         " head.profile, html.getAttribute('version'), body.leftMargin, body.getAttribute('topmargin'),"
         " body.rightMargin, typeof body.bottomMargin].join('|')",
         "http://example.test/dir/|main|60|60|left|http://example.test/p|-//W3C//DTD HTML 4.01//EN|12|3|0|number"},
    };
    // In the outerText and outerHTML rows the replaced element is out of the tree but still held
    // by the script, so its parentNode is null and leaves an empty place. Code 7, from the root
    // element and from an element without a parent, is the DOM's refusal of a modification.
    Expect(cases);
}

// A style switcher: a style or link element's disabled state is its sheet's, and the page is
// styled again as it changes.
TEST_F(HTMLDOM, DisablingAStyleSheetStylesThePageAgain) {
    // With the sheet off, the div takes the width of the page, which is more than the sheet gave
    // it; with the sheet on again, the first width comes back. The linked sheet is a data:
    // address, where the number sign has to be escaped because a bare one would start the
    // fragment.
    const HTMLCase cases[] = {
        {"a style element", "<style id=s>#d { width: 50px }</style><div id=d>x</div>",
         "var s = document.getElementById('s'), d = document.getElementById('d'); var r = [s.disabled, d.offsetWidth];"
         " s.disabled = true; r.push(s.disabled, d.offsetWidth > 50); s.disabled = false;"
         " return r.concat(s.disabled, d.offsetWidth).join()",
         "false,50,true,true,false,50"},
        {"a linked sheet", "<link id=l rel=stylesheet href='data:text/css,%23d%7Bwidth:60px%7D'><div id=d>x</div>",
         "var l = document.getElementById('l'), d = document.getElementById('d'); var r = [l.disabled, d.offsetWidth];"
         " l.disabled = true; r.push(l.disabled, d.offsetWidth > 60); l.disabled = false;"
         " return r.concat(l.disabled, d.offsetWidth).join()",
         "false,60,true,true,false,60"},
    };
    Expect(cases);
}

// Where links and images stand on the page, and the attribute members of links, applets and
// params.
TEST_F(HTMLDOM, LinkAndImagePlacesAndEmbeddedObjectMembers) {
    // The div stands at 30,40 and the image is 10 wide with no space after it, so the link starts
    // at 40,40. The write a.x = 5 is dropped. In the second row the coords value contains commas
    // itself, so "1,2,3" is one entry of the joined text and not three.
    const HTMLCase cases[] = {
        {"x and y are the box's place on the page, read only",
         "<div style='position: absolute; left: 30px; top: 40px; font: 10px/10px Ahem'>"
         "<img id=i width=10 height=10 style='vertical-align: top'><a id=a href=x>ab</a></div>",
         "var a = document.getElementById('a'), i = document.getElementById('i'); a.x = 5;"
         " return [i.x, i.y, a.x, a.y].join()",
         "30,40,40,40"},
        {"anchor and applet attribute members",
         "<a id=a href=x rev=made coords='1,2,3' shape=rect tabindex=4>a</a>"
         "<applet id=j code=x archive=y.jar alt=none object=o.ser hspace=2 vspace=3></applet>",
         "var a = document.getElementById('a'), j = document.getElementById('j');"
         " return [a.rev, a.coords, a.shape, a.tabIndex, j.archive, j.alt, j.object, j.hspace, j.vspace].join()",
         "made,1,2,3,rect,4,y.jar,none,o.ser,2,3"},
        {"param members", "<applet code=x><param id=p name=n value=v type='text/plain' valuetype=ref></applet>",
         "var p = document.getElementById('p'); p.value = 'w';"
         " return [p.name, p.value, p.getAttribute('value'), p.type, p.valueType].join()",
         "n,w,w,text/plain,ref"},
    };
    Expect(cases);
}

// The twelve numeric members of an element's style: pixels, or the number in the style's own
// unit, read and written through the style.
TEST_F(HTMLDOM, StyleNumbers) {
    // The pixel members convert and the pos members keep the unit: with a 10px font, 2em reads as
    // pixelTop 20 and posTop 2, and 1.5in as pixelWidth 144 and posWidth 1.5. A length that was
    // not given is undefined, not 0. Writing posTop = 3 over 1em gives 3em, while the pixel
    // members write px and also take a number given as a string.
    const HTMLCase cases[] = {
        {"reading pixels and positions",
         "<div id=d style='position: absolute; left: 12px; top: 2em; width: 1.5in; font-size: 10px'>x</div>",
         "var s = document.getElementById('d').style; return [s.pixelLeft, s.posLeft, s.pixelTop, s.posTop,"
         " s.pixelWidth, s.posWidth, typeof s.pixelHeight, typeof s.posRight].join()",
         "12,12,20,2,144,1.5,undefined,undefined"},
        {"writing them",
         "<div id=d style='position: absolute; top: 1em'>x</div>",
         "var d = document.getElementById('d'); d.style.pixelLeft = 30; d.style.posTop = 3; d.style.pixelWidth = '40';"
         " return [d.style.left, d.style.top, d.style.width, d.offsetLeft, d.style.pixelLeft].join()",
         "30px,3em,40px,30,30"},
    };
    Expect(cases);
}

// The page's script style rules: document.tags, ids and classes give a rule for any name, whose
// properties style every element it selects; contextual joins rules into a descendant selector.
TEST_F(HTMLDOM, ScriptStyleRules) {
    // The offsets are taken from the body's own offset, so its margin drops out and the rule's 40
    // and 20 are left. Tag names match in any case: H1 and h1 are one rule. A rule answers what
    // was written to it, not what elements inherit, so H2's colour is empty.
    const HTMLCase cases[] = {
        {"a tag rule styles every element of the tag",
         "<h1 id=a>x</h1><h1 id=b style='color: blue'>y</h1>",
         "document.tags.H1.color = 'red'; document.tags.h1.fontSize = '30px';"
         " return [document.tags.H1.color, document.tags.H1.fontSize, document.tags.H2.color,"
         " document.getElementById('a').offsetHeight > 30, typeof document.tags.H1.pixelLeft].join()",
         "red,,,true,undefined"},
        {"ids and classes", "<p id=i class=warn>x</p><div class=warn>y</div>",
         "document.ids.i.marginLeft = '40px'; document.classes.warn.DIV.marginLeft = '20px';"
         " document.classes.wide.all.width = '50px';"
         " return [document.getElementById('i').offsetLeft - document.body.offsetLeft,"
         " document.getElementsByTagName('div')[0].offsetLeft - document.body.offsetLeft,"
         " document.classes.warn.DIV.marginLeft, document.ids.i.marginLeft].join()",
         "40,20,20px,40px"},
        {"contextual", "<ul><li id=l>x</li></ul><li id=m>y</li>",
         "var r = document.contextual(document.tags.UL, document.tags.LI); r.marginLeft = '77px';"
         " return [r.marginLeft, document.getElementById('l').offsetLeft > document.getElementById('m').offsetLeft,"
         " document.contextual('UL'), document.contextual()].join()",
         "77px,true,,"},
        {"null removes a declaration; a value ending the rule is refused", "<p id=p>x</p>",
         "var t = document.tags.P; t.color = 'red'; t.color = null; var r = [t.color];"
         " try { t.color = 'red } body { color: blue'; r.push('kept'); } catch (e) { r.push(e.code); }"
         " return r.join()",
         ",12"},
        {"the arrays take no properties", "",
         "var r = []; try { document.tags.x = 1; r.push('stored'); } catch (e) { r.push(e.name); }"
         " var k = []; for (var n in document) if (n == 'tags' || n == 'ids' || n == 'classes') k.push(n);"
         " return r.concat(k.sort()).join()",
         "RuntimeError,classes,ids,tags"},
    };
    // In the contextual row the item inside the list moves and the one outside stays. A string in
    // place of a rule, or no argument, gives nothing. The value with a brace in it would end the
    // rule and start another; it is refused with code 12, a syntax error, so a script cannot add
    // rules that way.
    Expect(cases);
}

// A value written to an element's style is taken only when the style sheet parser takes it for
// the property; a refused one leaves the style as it was.
TEST_F(HTMLDOM, StyleWritesGoThroughTheStyleSheetParser) {
    // In the second row the three writes are refused in silence, without an error: color and width
    // keep their old values, display stays empty because it had none, and the attribute's text is
    // unchanged.
    const HTMLCase cases[] = {
        {"valid values are kept", "<div id=d>x</div>",
         "var s = document.getElementById('d').style; s.color = 'red'; s.marginLeft = '4px'; s.display = 'none';"
         " return [s.color, s.marginLeft, s.display].join()",
         "red,4px,none"},
        {"invalid values are refused", "<div id=d style='color: blue; width: 10px'>x</div>",
         "var s = document.getElementById('d').style; s.color = 'no-such-colour'; s.width = 'wide';"
         " s.display = 'blocky'; return [s.color, s.width, s.display, document.getElementById('d').getAttribute('style')].join('|')",
         "blue|10px||color: blue; width: 10px"},
        {"a shorthand is kept and styles the element", "<div id=d>x</div>",
         "var d = document.getElementById('d'); d.style.margin = '0 0 0 30px';"
         " return [d.style.margin, d.offsetLeft - document.body.offsetLeft].join()",
         "0 0 0 30px,30"},
    };
    Expect(cases);
}

// A shorthand written to an element's style sets its parts as the style sheet parser expands
// it; a part written later wins, and a shorthand reads as its parts when they change.
TEST_F(HTMLDOM, StyleShorthandsExpandIntoTheirParts) {
    // Sides left out are filled as in a style sheet: margin '1px 2px' gives 1, 2, 1, 2 from the
    // top round to the left, and padding '1px 2px 3px' takes its left side from the right one,
    // 2px. When marginLeft is later set to 40px over a margin of 5px, the shorthand reads as four
    // values, "5px 5px 5px 40px".
    const HTMLCase cases[] = {
        {"margin's two values give the four sides", "<div id=d>x</div>",
         "var s = document.getElementById('d').style; s.margin = '1px 2px';"
         " return [s.margin, s.marginTop, s.marginRight, s.marginBottom, s.marginLeft].join()",
         "1px 2px,1px,2px,1px,2px"},
        {"border gives every side its width, style and colour", "<div id=d>x</div>",
         "var s = document.getElementById('d').style; s.border = '3px dashed';"
         " return [s.borderLeftWidth, s.borderTopStyle, s.borderBottomWidth].join()",
         "3px,dashed,3px"},
        {"colours read as the parser gives them; sides unlike have no border text", "<div id=d>x</div>",
         "var s = document.getElementById('d').style; s.border = '1px solid red'; s.borderTop = 'thin dotted #00f';"
         " return [s.borderLeftColor, s.borderTopColor, s.borderTop, s.border].join('|')",
         "rgb(255, 0, 0)|rgb(0, 0, 255)|thin dotted #00f|"},
        {"font gives its parts, the family list in order", "<div id=d>x</div>",
         "var s = document.getElementById('d').style; s.font = 'italic bold 12px/30px Georgia, \\'Times New Roman\\', serif';"
         " return [s.fontStyle, s.fontWeight, s.fontSize, s.lineHeight, s.fontFamily].join('|')",
         "italic|bold|12px|30px|Georgia, Times New Roman, serif"},
        {"a shorthand in the markup gives its parts", "<div id=d style='padding: 1px 2px 3px'>x</div>",
         "var s = document.getElementById('d').style; return [s.paddingLeft, s.paddingBottom].join()", "2px,3px"},
        {"a part written after its shorthand wins and the shorthand follows", "<div id=d>x</div>",
         "var d = document.getElementById('d'); d.style.margin = '5px'; d.style.marginLeft = '40px';"
         " return [d.style.marginLeft, d.style.marginTop, d.style.margin, d.offsetLeft - document.body.offsetLeft].join()",
         "40px,5px,5px 5px 5px 40px,40"},
        {"a part of font written after it keeps the other parts", "<div id=d style='font: bold 12px serif'>x</div>",
         "var s = document.getElementById('d').style; s.fontWeight = 'normal';"
         " return [s.fontWeight, s.fontSize, s.fontFamily, /font:/.test(document.getElementById('d').getAttribute('style'))].join()",
         "normal,12px,serif,false"},
        {"a shorthand written after its parts replaces them", "<div id=d style='margin-left: 9px'>x</div>",
         "var s = document.getElementById('d').style; s.margin = '2px'; return [s.marginLeft, s.margin].join()",
         "2px,2px"},
        {"removing a shorthand removes its parts", "<div id=d>x</div>",
         "var d = document.getElementById('d'); d.style.margin = '2px'; d.style.margin = '';"
         " return '[' + d.style.marginLeft + '][' + d.getAttribute('style') + ']'",
         "[][]"},
        {"an invalid shorthand is refused and the old parts stay", "<div id=d style='margin: 4px'>x</div>",
         "var s = document.getElementById('d').style; s.margin = '1px wide'; s.border = 'thick thin thick thin';"
         " return [s.marginLeft, s.margin, s.borderLeftWidth].join('|')",
         "4px|4px|"},
    };
    // Changing one part of a font dissolves the shorthand: the attribute no longer holds "font:"
    // but the size and family are kept. Where no single text can stand for the parts, as with one
    // side of the border unlike the others, the shorthand reads empty. A border with four widths
    // is not valid and sets nothing.
    Expect(cases);
}

// The window's members pages test before they lean on them.
TEST_F(HTMLDOM, TheWindowsOwnMembers) {
    // The first row's script runs while the page loads and keeps its finding in a global, because
    // by the time the row's own script runs an event may have been sent. Even then window.event is
    // an object with an empty type, so a page that reads its members does not throw.
    const HTMLCase cases[] = {
        {"an event before any event", "<script>var early = typeof window.event + ' [' + window.event.type + ']';</script>",
         "return early", "object []"},
        {"the computed style is the current style", "<p id=p style='color: red; width: 30px'>x</p>",
         "var p = document.getElementById('p'), s = getComputedStyle(p, null);"
         " return [s === p.currentStyle, s.width].join()",
         "true,30px"},
        {"a page of its own has no frame element", "", "return String(frameElement)", "null"},
        {"an iframe's window knows its element", "<iframe id=f src='about:blank'></iframe>",
         "var f = document.getElementById('f'); return f.contentWindow.frameElement === f", "true"},
    };
    Expect(cases);
}

// Layout reads as libraries make them: a width is offsetWidth less the computed padding and
// border, so a side without a border must count none; an element outside the page answers
// the style it was given.
TEST_F(HTMLDOM, ComputedStyleAsLibrariesReadIt) {
    // For `b` the offsetWidth is 38: the 30 that was set, 3 of padding and 1 of border on both
    // sides; taking those off gives 30 again. `c` has a left border of 4px whose style is none. If
    // it were computed as 4px and not 0px, the sum would come to 26.
    const HTMLCase cases[] = {
        {"a width set reads back through offsetWidth",
         "<div id=a>x</div><div id=b style='padding: 2px 3px; border: 1px solid black'>y</div>"
         "<div id=c style='border-left: 4px none; border-right-style: hidden'>z</div>",
         "function width(id) { var e = document.getElementById(id), s = getComputedStyle(e, null); e.style.width = '30px';"
         "  return e.offsetWidth - parseInt(s.paddingLeft) - parseInt(s.paddingRight)"
         "   - parseInt(s.borderLeftWidth) - parseInt(s.borderRightWidth); }"
         " var c = document.getElementById('c').currentStyle;"
         " return [width('a'), width('b'), width('c'), c.borderLeftWidth, c.borderRightWidth].join()",
         "30,30,30,0px,0px"},
        {"an element outside the page", "",
         "var d = document.createElement('div'); d.style.width = '30px'; d.style.color = 'red';"
         " return [d.currentStyle.width, getComputedStyle(d, null).color, '[' + d.currentStyle.height + ']'].join()",
         "30px,red,[]"},
    };
    // The second row's element was never put into the page. Its own style answers for width and
    // color, and a property it was not given reads as an empty string.
    Expect(cases);
}

// tabIndex and the attribute members of the embedded objects, as the object model lists them.
TEST_F(HTMLDOM, TabIndexAndEmbeddedObjectMembers) {
    // Each entry is the id, the tabIndex before, the one after and its type, run together:
    // "s05number" is the select with 0, then 5, as a number. The area has a tabindex of 2 in its
    // markup, hence "r25number". An object made by a script has no form until it is put into one,
    // which leaves the empty place before the last true.
    const HTMLCase cases[] = {
        {"tabIndex set by script reads back as a number",
         "<select id=s><option>a</select><textarea id=t></textarea><button id=b>b</button>"
         "<map name=m><area id=r href=x tabindex=2></map><embed id=e>",
         "var out = []; var ids = ['s', 't', 'b', 'r', 'e']; for (var i = 0; i < ids.length; ++i) {"
         " var x = document.getElementById(ids[i]); var before = x.tabIndex; x.tabIndex = 5;"
         " out.push(ids[i] + before + x.tabIndex + typeof x.tabIndex); } return out.join()",
         "s05number,t05number,b05number,r25number,e05number"},
        {"an object's members and its form", "<form id=f></form>",
         "var o = document.createElement('object'); o.setAttribute('codetype', 'application/x-test');"
         " o.archive = 'a.jar'; o.declare = true; o.tabIndex = 4; o.standby = 'wait'; o.useMap = '#m';"
         " var before = o.form; document.getElementById('f').appendChild(o);"
         " return [o.codeType, o.getAttribute('archive'), o.declare, o.tabIndex, o.standby, o.useMap, before,"
         " o.form === document.getElementById('f')].join()",
         "application/x-test,a.jar,true,4,wait,#m,,true"},
        {"an embed's members", "<embed id=e src=s.swf pluginspage='http://example.test/get' units=px hidden>",
         "var e = document.getElementById('e'); return [e.pluginspage, e.units, e.hidden, e.src].join()",
         "http://example.test/get,px,true,http://example.test/s.swf"},
    };
    Expect(cases);
}

// Radio buttons of one name are a group per form: checking one in a form leaves the other
// form's choice.
TEST_F(HTMLDOM, RadioGroupsArePerForm) {
    // The first three values are read after b is checked: a, in the other form, and c, in no form,
    // keep their state. Clicking d then clears c, since both stand outside the forms and their
    // names R and r differ only in case, while a stays checked. Names must therefore be compared
    // without regard to case, and the buttons in no form make a group of their own.
    EXPECT_EQ(Run("<form><input type=radio name=r id=a checked></form><form><input type=radio name=r id=b></form>"
                  "<input type=radio name=r id=c checked><input type=radio name=R id=d>",
                  "function $(id) { return document.getElementById(id); } $('b').checked = true;"
                  " var first = [$('a').checked, $('b').checked, $('c').checked]; $('d').click();"
                  " return first.concat([$('a').checked, $('c').checked, $('d').checked]).join()"),
              "true,true,true,true,false,true");
}
