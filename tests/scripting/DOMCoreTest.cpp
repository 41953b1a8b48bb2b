// Page scripts read and change the page through DOM Core: one wrapper per node, live lists,
// attributes and character data, the DOMException codes of bad calls, and markup in and out.
// After every script the tree's own links must still hold.

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/ZephControl.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every link of the tree agrees with its mirror: parents, both sibling chains, last children.
std::string TreeFault(Node* root) {
    // A missing root is reported as a fault of its own, so a page that produced no tree cannot
    // pass for one with sound links.
    if (root == nullptr) return "no tree";
    // The walk keeps its own stack instead of recursing, so a deeply nested page cannot exhaust
    // the call stack. The order of the visits does not matter, since each node is checked only
    // against its own children.
    std::vector<Node*> stack{root};
    long count = 0;
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // The root's own parent is not checked, so a tree whose root turns up again below itself
        // would satisfy the parent test and be walked without end. The count stops that walk. It
        // also means that a sound tree of more than 1,000,000 nodes would be reported as a cycle.
        if (++count > 1000000) return "a cycle";
        Node* previous = nullptr;
        // The loop cannot run forever on a ring of siblings. Coming back to a child visited before
        // fails the previous-sibling test below, because its one link cannot match two different
        // predecessors.
        for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (child->GetParent() != node) return "a child whose parent is another node";
            // For the first child previous is still null, so this also demands that the chain
            // starts with a node that has nothing before it.
            if (child->GetPrevSibling() != previous) return "a broken previous-sibling link";
            previous = child;
            stack.push_back(child);
        }
        // After the loop previous is the last child reached, or null when there were no children.
        // An empty node must therefore have a null last child as well.
        if (node->GetLastChild() != previous) return "a wrong last child";
    }
    // Empty text means that the links are sound; callers compare with "" so that a failure prints
    // which rule was broken.
    return {};
}

// Reads a node's text as UTF-8. Two buffers pass through here with different ways of release: the
// UTF-16 text goes back through FreeUniCharString and the converted bytes through free, both only
// after the bytes have been copied into the string returned. A node without text gives an empty
// string.
std::string UTF8Text(Node* node) {
    UniChar* text = node->GetText(100000);
    if (text == nullptr) return {};
    char* bytes = UnicodeText::UnicodeToUTF8(text, UnicodeText::UniCharStringLength(text));
    // Building a std::string from a null pointer is undefined, so a conversion that gives no bytes
    // is turned into empty text first. The free below accepts null.
    std::string out = bytes != nullptr ? bytes : "";
    std::free(bytes);
    UnicodeText::FreeUniCharString(text);
    return out;
}

}  // namespace

// One row of a test table: a name for failure messages, the markup of the page's body, the body of
// a JavaScript function, and the text its return value must become. In that text a null or
// undefined joined from an array leaves nothing between its commas, while one returned by itself
// reads "null" or "undefined".
struct ScriptCase {
    const char* what;
    const char* body;
    const char* script;
    const char* expected;
};

// Fixture for the table tests. Expect takes the rows one at a time and Run gives each a page of
// its own, so what one script does to its tree cannot reach the next row. Tests that need the page
// after its load build a HeadlessPage themselves and use RunLater instead of Run.
class DOMCore : public ScriptPageTest {
protected:
    // Taking the array by reference keeps its length, which the compiler deduces as N, so a row
    // can be added to a table without changing a count.
    template <size_t N>
    void Expect(const ScriptCase (&cases)[N]) {
        for (const ScriptCase& c : cases) {
            // The trace adds the row's name to failures raised inside Run too, such as a broken
            // link. The checks are non-fatal, so the rows after a failing one still run.
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Run(c.body, c.script), c.expected);
        }
    }

    // Loads a page whose body holds `body`, then runs `script` as a function body after it;
    // answers what the function returned (as text), with the tree's links checked.
    std::string Run(const std::string& body, const std::string& script) {
        // The page is local to the call and goes away when Run returns, so only copied text may
        // leave this function, no node or wrapper.
        HeadlessPage page(400, 300);
        // The function around the script lets it use return and keeps its variables local. An
        // exception becomes "threw " and its code, or the exception itself where it has no code.
        // The result is written back as markup, so & is escaped before <; the other order would
        // turn the & of a fresh &lt; into &amp;. "<b>2</b>" is written as "&lt;b>2&lt;/b>" and
        // read back unchanged. The script is pasted in as it stands, so it must not contain a
        // closing script tag.
        const std::string html =
            "<html><body>" + body + "<script>var result; try { result = (function(){" + script +
            "})(); } catch (e) { result = 'threw ' + (e.code !== undefined ? e.code : e); }"
            "document.write('<div id=result>' + String(result).replace(/&/g, '&amp;').replace(/</g, '&lt;') +"
            " '</div>');</script></body></html>";
        // A failed load answers with text that no row expects, so it appears as an ordinary
        // mismatch under the row's name.
        if (!LoadHTML(page, html)) return "not loaded";
        Document& document = page.GetDocument();
        // This runs whether the script returned or threw, so a call that was refused must leave
        // sound links as well. The page's tree is added to the message on failure.
        EXPECT_EQ(TreeFault(document.GetRootNode()), "") << Tree(page);
        // The literal holds char16_t while the lookup takes UniChar, hence the cast. The id
        // belongs to the element that the script above writes, so a row's body should not use it.
        Node* result = document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"result"));
        // Without the result element the script did not get as far as its document.write; the
        // answer then carries the tree, which the failed comparison prints.
        return result != nullptr ? UTF8Text(result) : "no result: " + Tree(page);
    }
};

TEST_F(DOMCore, NodesElementsAndTheDocument) {
    // Some expectations rest on less obvious rules. insertBefore with a null reference appends,
    // which puts "4" at the end. Appending a node that already has a parent takes it out of there
    // first, hence "0:<i>1</i>". Setting title a second time replaces its value, so id, title and
    // align make three attributes and not four. An element's nodeValue is null, which is why
    // ",yz,yz,2" begins with a comma.
    const ScriptCase cases[] = {
        {"getElementById", "<p id=a>x</p>", "return document.getElementById('a').tagName", "P"},
        {"missing id", "<p id=a>x</p>", "return document.getElementById('b')", "null"},
        {"node names and types", "<p id=a>x<!--c--></p>",
         "var p = document.getElementById('a'); return [p.nodeName, p.nodeType, p.firstChild.nodeName,"
         " p.firstChild.nodeType, p.lastChild.nodeName, document.nodeName, document.nodeType].join()",
         "P,1,#text,3,#comment,#document,9"},
        {"nodeValue", "<p id=a>x</p>",
         "var p = document.getElementById('a'); p.firstChild.nodeValue = 'yz';"
         " return [p.nodeValue, p.firstChild.nodeValue, p.firstChild.data, p.firstChild.length].join()",
         ",yz,yz,2"},
        {"createElement and appendChild", "<div id=d></div>",
         "var d = document.getElementById('d'); var b = document.createElement('b');"
         " b.appendChild(document.createTextNode('bold')); var r = d.appendChild(b);"
         " return [r === b, d.childNodes.length, d.firstChild.tagName, b.parentNode === d, d.innerHTML].join()",
         "true,1,B,true,<b>bold</b>"},
        {"insertBefore", "<div id=d><i>1</i><i>3</i></div>",
         "var d = document.getElementById('d'); var n = document.createElement('i'); "
         "n.appendChild(document.createTextNode('2'));"
         " d.insertBefore(n, d.lastChild); d.insertBefore(document.createTextNode('4'), null); return d.innerHTML",
         "<i>1</i><i>2</i><i>3</i>4"},
        {"removeChild keeps the node usable", "<div id=d><i>1</i><b>2</b></div>",
         "var d = document.getElementById('d'); var b = d.removeChild(d.lastChild);"
         " var before = [d.childNodes.length, b.parentNode, b.firstChild.nodeValue].join();"
         " d.insertBefore(b, d.firstChild); return before + '/' + d.innerHTML",
         "1,,2/<b>2</b><i>1</i>"},
        {"replaceChild", "<div id=d><i>1</i></div>",
         "var d = document.getElementById('d'); var old = d.replaceChild(document.createElement('hr'), d.firstChild);"
         " return old.tagName + ':' + d.innerHTML",
         "I:<hr>"},
        {"moving a node within the tree", "<div id=a><i>1</i></div><div id=b></div>",
         "var i = document.getElementById('a').firstChild; document.getElementById('b').appendChild(i);"
         " return document.getElementById('a').childNodes.length + ':' + document.getElementById('b').innerHTML",
         "0:<i>1</i>"},
        {"navigation", "<ul id=u><li>a</li><li>b</li><li>c</li></ul>",
         "var u = document.getElementById('u'); var m = u.childNodes[1];"
         " return [m.previousSibling.firstChild.data, m.nextSibling.firstChild.data, u.firstChild.nextSibling === m,"
         " m.parentNode === u, u.lastChild.previousSibling === m].join()",
         "a,c,true,true,true"},
        {"documentElement and body", "",
         "return [document.documentElement.tagName, document.body.tagName, document.body.parentNode.tagName,"
         " document.documentElement.parentNode === document, document.ownerDocument, document.firstChild.tagName,"
         " document.childNodes.length, document.getElementsByTagName('html').length].join()",
         "HTML,BODY,HTML,true,,HTML,1,1"},
        {"attributes", "<p id=a title=t>x</p>",
         "var p = document.getElementById('a'); p.setAttribute('align', 'right'); p.setAttribute('title', 'u');"
         " var r = [p.getAttribute('title'), p.getAttribute('align'), p.getAttribute('none'), p.hasAttribute('id'),"
         " p.attributes.length, p.title]; p.removeAttribute('align'); r.push(p.hasAttribute('align'));"
         " return r.join()",
         "u,right,,true,3,u,false"},
        {"id and className properties", "<p id=a>x</p>",
         "var p = document.getElementById('a'); p.className = 'big'; p.id = 'b';"
         " return [p.getAttribute('class'), document.getElementById('b') === p, document.getElementById('a')].join()",
         "big,true,"},
        {"getElementsByTagName", "<p>1</p><div><p>2</p></div>",
         "var ps = document.getElementsByTagName('p'); var n = ps.length;"
         " document.body.appendChild(document.createElement('p'));"
         " return [n, ps.length, ps[1].firstChild.data, document.getElementsByTagName('*').length > 4].join()",
         "2,3,2,true"},
        {"DOM constructors and constants", "<p id=a>x</p>",
         "var p = document.getElementById('a'); return [Node.ELEMENT_NODE, p.TEXT_NODE, DOMException.NOT_FOUND_ERR,"
         " new DOMException(8).code, DOMException().code, p instanceof HTMLElement, p.firstChild instanceof "
         "Text].join()",
         "1,3,8,8,0,true,true"},
        {"hasFeature", "",
         "var i = document.implementation; return [i.hasFeature('core'), i.hasFeature('HTML', '1.0'),"
         " i.hasFeature('XML', 2), i.hasFeature('HTML', '3.0'), i.hasFeature('Events')].join()",
         "true,true,true,false,false"},
    };
    Expect(cases);
}

// One wrapper per node, however the script reaches it.
TEST_F(DOMCore, EachNodeHasOneWrapper) {
    // The same paragraph is reached through getElementById, firstChild, an index, a tag list and
    // its own child. A second wrapper for it would fail the === comparisons, and it would lack the
    // expando property, which lives on the wrapper and not in the markup.
    EXPECT_EQ(Run("<div id=d><p id=p>1</p></div>",
                  "var p = document.getElementById('p'); var d = document.getElementById('d');"
                  " p.expando = 7;"
                  " return [d.firstChild === p, d.childNodes[0] === p, document.getElementsByTagName('p')[0] === p,"
                  " p.parentNode === d, p.firstChild.parentNode === p, d.firstChild.expando, "
                  "p.isSameNode(d.firstChild)].join()"),
              "true,true,true,true,true,7,true");
}

// A block written inside an inline element stays its child for scripts, though its box stands
// in the correction that carries the inline around it: a node goes in before it and it comes
// out of its element.
TEST_F(DOMCore, ABlockSplitOutOfAnInlineKeepsItsParent) {
    // The div is a block between two inline children of the span, so there is content both before
    // and after the split. The i element, which follows the block, must still name the span as its
    // parent.
    const char* body = "<span id=s><b>a</b><div id=d>b</div><i>c</i></span>";
    // Each comparison uses the tree as scripts see it, not the arrangement of the boxes. In the
    // last row both the parent and the lookup by id are null after the removal, and two nulls
    // joined leave the single comma.
    const ScriptCase cases[] = {
        {"its parent", body,
         "var s = document.getElementById('s'); return [document.getElementById('d').parentNode === s,"
         " s.lastChild.parentNode === s].join()",
         "true,true"},
        {"a node inserted before it", body,
         "var s = document.getElementById('s'), d = document.getElementById('d');"
         " var n = document.createElement('p'); s.insertBefore(n, d);"
         " return [n.parentNode === s, n.nextSibling === d].join()",
         "true,true"},
        {"it removed from its element", body,
         "var s = document.getElementById('s'), d = document.getElementById('d'); s.removeChild(d);"
         " return [d.parentNode, document.getElementById('d')].join()",
         ","},
    };
    Expect(cases);
}

// Bad calls end in the exception the DOM names, never in a broken tree.
TEST_F(DOMCore, BadCallsThrowTheirExceptions) {
    // The elements nest as d, p, b and then the text "bold", while i stands outside d. That
    // provides an ancestor, a descendant, a text node of length 4 and a node that is no child of d
    // for the rows below.
    const char* body = "<div id=d><p id=p>para<b id=b>bold</b></p></div><i id=i>x</i>";
    // The number after "threw" is the DOMException code: 1 is an index out of range, 3 a node in a
    // place it may not have, 5 an invalid character, 8 a node not found, 9 not supported, 10 an
    // attribute in use and 14 a namespace error. In the row with the huge count, offset 1 plus
    // 2147483647 no longer fits a signed 32-bit number, so the count has to be cut to the text's
    // length without forming that sum in 32 bits; "b" is left.
    const ScriptCase cases[] = {
        {"an ancestor into its descendant", body,
         "document.getElementById('b').appendChild(document.getElementById('d'))", "threw 3"},
        {"a node into itself", body, "var p = document.getElementById('p'); p.appendChild(p)", "threw 3"},
        {"a new node into itself", body, "var e = document.createElement('i'); e.appendChild(e)", "threw 3"},
        {"the root element into a detached node", body,
         "document.createElement('div').appendChild(document.documentElement)", "threw 3"},
        {"the root element before a node", body,
         "var d = document.getElementById('d'); d.insertBefore(document.documentElement, d.firstChild)", "threw 3"},
        {"the root element in place of a node", body,
         "var d = document.getElementById('d'); d.replaceChild(document.documentElement, d.firstChild)", "threw 3"},
        // The fieldset stands in the correction that carries the bold element around it.
        {"an inline into the block it was split around", "<b id=sb><fieldset id=sf>x</fieldset></b>",
         "document.getElementById('sf').appendChild(document.getElementById('sb'))", "threw 3"},
        {"the document into a node", body, "document.body.appendChild(document)", "threw 3"},
        {"a string as a node", body, "document.body.appendChild('text')", "threw 3"},
        {"null as a node", body, "try { document.body.appendChild(null); } catch (e) { return e instanceof TypeError }",
         "true"},
        {"an attribute as a child", body,
         "document.body.appendChild(document.getElementById('p').getAttributeNode('id'))", "threw 3"},
        {"a child into a text node", body,
         "document.getElementById('b').firstChild.appendChild(document.createElement('i'))", "threw 3"},
        {"removing a node that is not a child", body,
         "document.getElementById('d').removeChild(document.getElementById('i'))", "threw 8"},
        {"removing a detached node", body, "document.getElementById('d').removeChild(document.createElement('p'))",
         "threw 8"},
        {"inserting before a node that is not a child", body,
         "document.getElementById('d').insertBefore(document.createElement('p'), document.getElementById('i'))",
         "threw 8"},
        {"substring past the end", body, "return document.getElementById('b').firstChild.substringData(5, 1)",
         "threw 1"},
        {"a negative offset", body, "return document.getElementById('b').firstChild.deleteData(-1, 1)", "threw 1"},
        {"a huge count is cut at the end", body,
         "var t = document.getElementById('b').firstChild; t.deleteData(1, 2147483647); return t.data", "b"},
        {"a huge split offset", body, "document.getElementById('b').firstChild.splitText(4294967296 + 9)", "threw 1"},
        {"an element name with markup", body, "document.createElement('<b>')", "threw 5"},
        {"an attribute name with a space", body, "document.body.setAttribute('a b', 1)", "threw 5"},
        {"setAttributeNode with a text node", body, "document.body.setAttributeNode(document.createTextNode('x'))",
         "threw 3"},
        {"an attribute in use", body,
         "document.body.setAttributeNode(document.getElementById('p').getAttributeNode('id'))", "threw 10"},
        {"unsupported factories", body, "document.createCDATASection('x')", "threw 9"},
        {"an interface constructor", body, "new Element()", "threw 9"},
        {"a namespace", body, "document.body.setAttributeNS('urn:x', 'a', 'b')", "threw 14"},
    };
    // A row whose call did not throw would read "undefined", since most of these scripts return
    // nothing, and so would not match. That a refused call left the tree whole is shown by the
    // link check in Run.
    Expect(cases);
}

// Live lists follow the tree: removing nodes while walking one sees every change at once.
TEST_F(DOMCore, LiveListsFollowTheTree) {
    // There is no white space between the tags, as it would add text nodes to childNodes; the
    // counts below rely on exactly four children.
    const char* body = "<ul id=u><li>1</li><li>2</li><li>3</li><li>4</li></ul>";
    // In the forward walk, i = 0 removes 1 and leaves 2, 3, 4; i = 1 then removes 3 and leaves 2,
    // 4; at i = 2 the length is 2 and the loop ends. The huge index is 2 to the power 32, which
    // would become 0 and give the first item if it were cut to 32 bits. Moving the last item until
    // none is left reverses the order to 4, 3, 2, 1.
    const ScriptCase cases[] = {
        {"length follows appendChild", body,
         "var u = document.getElementById('u'); var l = u.childNodes; var n = l.length;"
         " u.appendChild(document.createElement('li')); return n + ',' + l.length",
         "4,5"},
        {"removing while walking forward skips every other node", body,
         "var u = document.getElementById('u'); var l = u.childNodes;"
         " for (var i = 0; i < l.length; i++) u.removeChild(l[i]); return l.length + ':' + u.innerHTML",
         "2:<li>2</li><li>4</li>"},
        {"removing the first until empty", body,
         "var u = document.getElementById('u'); var l = u.childNodes; var n = 0;"
         " while (l.length) { u.removeChild(l[0]); n++; } return n + ',' + l.length + ',' + u.hasChildNodes()",
         "4,0,false"},
        {"an index past the end is null", body,
         "var l = document.getElementById('u').childNodes; return [l[9], l.item(9), l.item('x'), l[-1]].join()", ",,,"},
        {"a huge index", body, "return document.getElementById('u').childNodes[4294967296]", "undefined"},
        {"items moved to another list", body,
         "var u = document.getElementById('u'); var d = document.createElement('div'); var l = u.childNodes;"
         " while (l.length) d.appendChild(l[l.length - 1]); return d.childNodes.length + ':' + d.innerHTML",
         "4:<li>4</li><li>3</li><li>2</li><li>1</li>"},
        {"attributes map", "<p id=a title=t>x</p>",
         "var m = document.getElementById('a').attributes; var n = m.length; var t = m.getNamedItem('title');"
         " document.getElementById('a').setAttribute('lang', 'en');"
         " return [n, m.length, t.name, t.value, t.ownerElement.id, m.item(0).name, m.item(7)].join()",
         "2,3,title,t,a,id,"},
        {"removeNamedItem", "<p id=a title=t>x</p>",
         "var p = document.getElementById('a'); var t = p.attributes.removeNamedItem('title');"
         " return [t.value, p.attributes.length, p.hasAttribute('title')].join()",
         "t,1,false"},
        {"a new name on a list", body,
         "var l = document.getElementById('u').childNodes; try { l.foo = 1; } catch (e) { return (e instanceof Error) "
         "+ ',' + l.foo }",
         "true,undefined"},
    };
    // The map of attributes is live as well: it is fetched once while it holds id and title, and
    // the same object counts 3 after lang has been set.
    Expect(cases);
}

// These rows change text in place, split and join it, and copy subtrees. The deep clone gets a new
// id before it is compared, so it differs from the paragraph it came from although their contents
// are the same.
TEST_F(DOMCore, CharacterDataCloningAndNormalizing) {
    // The text before the bold element is "hello " with its trailing space, six characters. The
    // offsets and the results below count that space, as in "llo " after a split at 2.
    const char* body = "<p id=p>hello <b>bold</b></p>";
    // The first row goes from "hello world" to ">hello world", then ">HELLO world", reads "HELLO"
    // at 1 and ends as "HELLO world". For normalize, the split and the added empty text make four
    // children; joining them leaves the text and the b element, so two. The positions are sums of
    // bits: 20 is contained (16) plus following (4), 10 is contains (8) plus preceding (2), and
    // siblings give just 4.
    const ScriptCase cases[] = {
        {"character data", body,
         "var t = document.getElementById('p').firstChild; t.appendData('world'); t.insertData(0, '>');"
         " t.replaceData(1, 5, 'HELLO'); var s = t.substringData(1, 5); t.deleteData(0, 1); return s + '|' + t.data",
         "HELLO|HELLO world"},
        {"splitText", body,
         "var p = document.getElementById('p'); var t = p.firstChild; var u = t.splitText(2);"
         " return [t.data, u.data, t.nextSibling === u, p.childNodes.length].join()",
         "he,llo ,true,3"},
        {"normalize joins text", body,
         "var p = document.getElementById('p'); p.firstChild.splitText(2); p.insertBefore(document.createTextNode(''), "
         "p.lastChild);"
         " var n = p.childNodes.length; p.normalize(); return n + ',' + p.childNodes.length + ',' + p.firstChild.data",
         "4,2,hello "},
        {"shallow clone", body,
         "var c = document.getElementById('p').cloneNode(false); return [c.id, c.childNodes.length, "
         "c.parentNode].join()",
         "p,0,"},
        {"deep clone", body,
         "var p = document.getElementById('p'); var c = p.cloneNode(true); c.id = 'q'; document.body.appendChild(c);"
         " return [c.innerHTML, c !== p, p.isEqualNode(c), c.isEqualNode(p.cloneNode(true))].join()",
         "hello <b>bold</b>,true,false,false"},
        {"isEqualNode", body,
         "var p = document.getElementById('p'); return [p.isEqualNode(p.cloneNode(true)), "
         "p.isEqualNode(p.cloneNode(false)),"
         " p.isEqualNode('p')].join()",
         "true,false,"},
        {"compareDocumentPosition", body,
         "var p = document.getElementById('p'); var b = p.lastChild;"
         " return [p.compareDocumentPosition(b), b.compareDocumentPosition(p), "
         "p.firstChild.compareDocumentPosition(b)].join()",
         "20,10,4"},
        {"fragments move their children", "<div id=d></div>",
         "var f = document.createDocumentFragment(); f.appendChild(document.createElement('i')); "
         "f.appendChild(document.createTextNode('t'));"
         " document.getElementById('d').appendChild(f); return f.childNodes.length + ':' + "
         "document.getElementById('d').innerHTML",
         "0:<i></i>t"},
    };
    Expect(cases);
}

// innerHTML reads the page's own markup back, and markup set is parsed as the page's.
TEST_F(DOMCore, InnerHTMLRoundTrips) {
    // The markup read back is written from the tree and is not the source text: the alt value in
    // single quotes returns in double quotes with its inner quotes as &quot;. The list leaves out
    // its closing li tags, so that row compares two readings with each other and not with the
    // source. Text inside a script element is not escaped, so a<b stays as it is.
    const ScriptCase cases[] = {
        {"the page's markup", "<div id=d><p class=\"a b\">x &lt; y &amp; z</p><!--c--><br><img alt='say \"hi\"'></div>",
         "return document.getElementById('d').innerHTML",
         "<p class=\"a b\">x &lt; y &amp; z</p><!--c--><br><img alt=\"say &quot;hi&quot;\">"},
        {"read, set and read again", "<div id=d><ul><li>one<li>two</ul><table><tr><td>c</td></tr></table></div>",
         "var d = document.getElementById('d'); var a = d.innerHTML; d.innerHTML = a; return a === d.innerHTML ? "
         "'same' : a + ' / ' + d.innerHTML",
         "same"},
        {"setting parses markup", "<div id=d>old</div>",
         "var d = document.getElementById('d'); d.innerHTML = '<b id=n>new</b> text';"
         " return [d.childNodes.length, document.getElementById('n').firstChild.data, d.lastChild.data].join()",
         "2,new, text"},
        {"setting empty text empties", "<div id=d><p>x</p></div>",
         "var d = document.getElementById('d'); d.innerHTML = ''; return d.childNodes.length + ':' + d.innerHTML",
         "0:"},
        {"a body in the markup gives its children", "<div id=d></div>",
         "var d = document.getElementById('d'); d.innerHTML = '<body><i>in</i></body>'; return d.innerHTML",
         "<i>in</i>"},
        {"script text stays as it is", "<div id=d></div>",
         "var d = document.getElementById('d'); var s = document.createElement('script'); "
         "s.appendChild(document.createTextNode('a<b'));"
         " d.appendChild(s); return d.innerHTML",
         "<script>a<b</script>"},
        {"outerHTML", "<p id=p title=t>x</p>", "return document.getElementById('p').outerHTML",
         "<p id=\"p\" title=\"t\">x</p>"},
    };
    Expect(cases);
}

namespace {

// Runs script text in the loaded page as a javascript: URL does; answers its value as text.
std::string RunLater(Document& document, const std::string& script) {
    // The engine answers in UTF-16 through this out parameter.
    std::u16string result;
    // Unlike Run, this wraps nothing around the text: the answer is the value of the script's last
    // expression, so scripts given to it end in an expression and do not use return. Their
    // variables are the page's globals, and those set by the page's own scripts can be used here.
    // The tree's links are not checked, so callers do that themselves.
    GetDocumentScripting().ResolveJavaScriptURL(document, ("javascript:" + script).c_str(), result);
    std::string out;
    // Only ASCII comes through unchanged; a code unit of 128 or more becomes a question mark, so
    // expected values should be plain ASCII.
    for (char16_t c : result) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// Bridges the char16_t literals of the tests to the UniChar the lookup takes. The node belongs to
// the document; callers must allow for null when the id may be absent.
Node* ElementWithID(Document& document, const char16_t* id) {
    return document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id));
}

}  // namespace

// A script that builds a table in a loaded page changes the tree at once and leaves the
// layout to the heartbeat: one layout for all its calls, after which the new boxes have their
// sizes.
TEST_F(DOMCore, ChangesAfterTheLoadAreLaidOutOnTheHeartbeat) {
    // Run cannot serve here, because its script is part of the page's load. This test needs a page
    // that has finished its first layout before the script changes it.
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<html><body><p id=p>before</p></body></html>"));
    Document& document = page.GetDocument();
    // The first layout has to be over before the count is taken; otherwise the layout of the load
    // could be mistaken for the one that the script causes.
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return page.CountLayouts() > 0; }, TestDeadline().count()));
    // The condition is never true, so this pumps for the whole interval and lets any further
    // layout from the load happen before the baseline is read.
    HeadlessPage::PumpUntil([] { return false; }, 0.2);
    const long layouts = page.CountLayouts();
    // The table is put together outside the page and enters it with one appendChild near the end,
    // followed by a change to text already in the page. The last expression counts the cells,
    // three rows of three, which shows that the tree has them as soon as the script is done.
    EXPECT_EQ(RunLater(document,
                       "var t = document.createElement('table'); t.id = 't'; t.setAttribute('border', '1');"
                       " var b = document.createElement('tbody'); t.appendChild(b);"
                       " for (var r = 0; r < 3; r++) { var tr = document.createElement('tr'); b.appendChild(tr);"
                       "   for (var c = 0; c < 3; c++) { var td = document.createElement('td'); td.id = 'c' + r + c;"
                       "     td.appendChild(document.createTextNode('cell ' + r + c)); tr.appendChild(td); } }"
                       " document.body.appendChild(t); document.getElementById('p').firstChild.data = 'after';"
                       " document.getElementsByTagName('td').length"),
              "9");
    // Nothing has been pumped since the script ran, so a higher count here could only come from a
    // layout made within its calls.
    EXPECT_EQ(page.CountLayouts(), layouts) << "laid out during the script";
    EXPECT_EQ(TreeFault(document.GetRootNode()), "");
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return page.CountLayouts() > layouts; }, TestDeadline().count()));
    // The wait above ends with the first new layout. Pumping on for a fixed time gives a second
    // one the chance to appear; without it the exact count below could pass too early.
    HeadlessPage::PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(page.CountLayouts(), layouts + 1) << "one layout for the whole script";
    // The ids are made of row and column, both from 0: the first cell, the last cell of the middle
    // row and the last cell of the table.
    for (const char16_t* id : {u"c00", u"c12", u"c22"}) {
        Node* cell = ElementWithID(document, id);
        ASSERT_NE(cell, nullptr);
        // The box is looked up only now, after the layout. The node is checked first because it is
        // what the lookup starts from, and a box may be missing, so it is checked before its edges
        // are read.
        LayoutObject* box = LayoutObject::Of(cell);
        ASSERT_NE(box, nullptr);
        // These are low bounds and not exact sizes, since the width and height of the text depend
        // on the font. They only have to tell a box that was laid out from one without an extent.
        EXPECT_GT(box->GetRight() - box->GetLeft(), 20);
        EXPECT_GT(box->GetBottom() - box->GetTop(), 5);
    }
    // c00 is in row 0 and column 0, c12 in row 1 and column 2, so the second box must lie both
    // lower and further to the right. Cells piled on one another would pass the size checks but
    // not these.
    LayoutObject* first = LayoutObject::Of(ElementWithID(document, u"c00"));
    LayoutObject* below = LayoutObject::Of(ElementWithID(document, u"c12"));
    EXPECT_GT(below->GetTop(), first->GetTop());
    EXPECT_GT(below->GetLeft(), first->GetLeft());
}

// The collector keeps the wrappers of the page's nodes, in the tree and removed, with what
// scripts stored on them; a removed node stays usable.
TEST_F(DOMCore, WrappersLiveAsLongAsTheirNodes) {
    // Two nodes get a property: p, which no script variable holds and which stays in the tree, and
    // q, which leaves the tree and is held by the global variable gone. The discarded spans give
    // the collector other wrappers to deal with.
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<html><body><div id=d><p id=p>one</p><p id=q>two</p></div>"
                         "<script>document.getElementById('p').mark = 'kept';"
                         " var gone = document.getElementById('d').removeChild(document.getElementById('q'));"
                         " gone.mark = 'removed'; for (var i = 0; i < 2000; i++) document.createElement('span');"
                         "</script></body></html>"));
    Document& document = page.GetDocument();
    // Two collections in a row, so the wrappers have to outlast more than a single pass.
    ZephControl::GC(true);
    ZephControl::GC(true);
    // The empty place before the last number is gone's null parent. Its text child is still
    // attached, so removing q took the whole subtree out and not just the element.
    EXPECT_EQ(RunLater(document,
                       "[document.getElementById('p').mark, gone.mark, gone.firstChild.data,"
                       " gone.parentNode, document.getElementById('d').childNodes.length].join()"),
              "kept,removed,two,,1");
    // The paragraph goes back to the end of d. Its mark does not show in the markup, because a
    // property that a script adds to a wrapper is not an attribute.
    EXPECT_EQ(
        RunLater(document, "document.getElementById('d').appendChild(gone); document.getElementById('d').innerHTML"),
        "<p id=\"p\">one</p><p id=\"q\">two</p>");
    // Collects once more now that q is back in the tree; the lookup by id must then give the very
    // object held in gone, with its mark.
    ZephControl::GC(true);
    EXPECT_EQ(RunLater(document, "document.getElementById('q') === gone && gone.mark === 'removed'"), "true");
    // RunLater leaves the links unchecked, so the removal and the return of q are verified here.
    EXPECT_EQ(TreeFault(document.GetRootNode()), "");
}

// Documents a script makes from text (DOMParser, a request's responseXML, the XML DOM object)
// have one wrapper per node too, and their document object is the same at every read.
TEST_F(DOMCore, XMLDocumentsHaveOneWrapperPerNode) {
    // Each row sets a property on a node's wrapper and reads it back along another path, besides
    // comparing with ===. In the request row the call is synchronous, so responseXML can be read
    // right after send, and the overridden type makes the plain text response parse as XML.
    const ScriptCase cases[] = {
        {"DOMParser", "",
         "var d = new DOMParser().parseFromString('<list><item id=\"a\">one</item><item>two</item></list>',"
         " 'text/xml'); var a = d.documentElement.firstChild; a.expando = 7;"
         " return [d.documentElement === d.documentElement, a.parentNode === a.parentNode,"
         " d.documentElement.firstChild.expando, d.getElementsByTagName('item')[0] === a,"
         " a.ownerDocument === d, a.parentNode.parentNode === d, a.firstChild.parentNode === a].join()",
         "true,true,7,true,true,true,true"},
        {"the XML DOM object", "",
         "var d = new ActiveXObject('Microsoft.XMLDOM'); var e = d.createElement('r'); d.appendChild(e);"
         " e.mark = 'm'; return [d.documentElement === e, d.firstChild.mark, e.ownerDocument === d].join()",
         "true,m,true"},
        {"request", "",
         "var x = new XMLHttpRequest(); x.overrideMimeType('text/xml');"
         " x.open('GET', 'data:text/plain,%3Croot%3E%3Cleaf/%3E%3C/root%3E', false); x.send();"
         " var l = x.responseXML.documentElement.firstChild; l.mark = 1;"
         " return [x.responseXML === x.responseXML, x.responseXML.documentElement.firstChild.mark,"
         " l.parentNode === x.responseXML.documentElement].join()",
         "true,1,true"},
    };
    // The XML DOM object is the old object model's (its setting's bit 0).
    struct Restore {
        // The member is initialised when restore is declared, so that declaration has to come
        // before the assignment below; otherwise the changed value would be saved and put back.
        UInt8 saved = Preferences::sScript.mEngineFlag0;
        // Restoring in the destructor covers each way out of the test. The setting is static and
        // shared, so a value left behind would reach the tests that run after this one.
        ~Restore() { Preferences::sScript.mEngineFlag0 = saved; }
    } restore;
    // Sets bit 0 and clears the other bits of the flag while the rows run. It has to be in place
    // before Expect, which loads the pages.
    Preferences::sScript.mEngineFlag0 = 1;
    Expect(cases);
}

// An XML document's wrappers and the properties scripts put on them last as long as the page
// holds them, across full collections; one the page no longer holds goes with its engine.
TEST_F(DOMCore, XMLDocumentWrappersLiveThroughCollections) {
    HeadlessPage page(400, 300);
    // The script leaves four things behind for the collector: d, held by a global; c, a node held
    // directly; three parsed documents that nothing holds; and a request x whose document was
    // marked but not kept in a variable.
    ASSERT_TRUE(LoadHTML(page,
                         "<html><body><script>var d = new DOMParser().parseFromString('<a><b/><c/></a>', 'text/xml');"
                         " d.documentElement.firstChild.mark = 'kept'; var c = d.documentElement.lastChild;"
                         " for (var i = 0; i < 3; i++) new DOMParser().parseFromString('<x/>', 'text/xml');"
                         " var x = new XMLHttpRequest(); x.overrideMimeType('text/xml');"
                         " x.open('GET', 'data:text/plain,%3Cr%3E%3Cs/%3E%3C/r%3E', false); x.send();"
                         " x.responseXML.documentElement.mark = 'dropped';"
                         "</script></body></html>"));
    Document& document = page.GetDocument();
    // Collects twice before anything is read, so the first reading below already depends on what
    // survived.
    ZephControl::GC(true);
    ZephControl::GC(true);
    // No variable holds the marked b element, only the document it belongs to, so "kept" shows
    // that holding d is enough. For c it is the other way round: from the node, its parent and
    // document must be the same objects that d gives.
    EXPECT_EQ(RunLater(document,
                       "[d.documentElement.firstChild.mark, c.parentNode === d.documentElement,"
                       " c.ownerDocument === d, d.documentElement.childNodes.length].join()"),
              "kept,true,true,2");
    // Nothing held the request's document: its engine went, and a new one answers for it.
    EXPECT_EQ(RunLater(document,
                       "var r = x.responseXML; [r.documentElement.mark, r.documentElement.firstChild.nodeName,"
                       " r === x.responseXML, r.documentElement.firstChild.parentNode === r.documentElement].join()"),
              ",s,true,true");
}

// What the DOM test suites found wrong: the node types and maps of fragments, new attributes'
// values, counts past the end of character data, and line ends as the source has them.
TEST_F(DOMCore, SuiteFaults) {
    // For the clamped counts, reading 100 characters from 6 of "0123456789" gives "6789"; deleting
    // 1000 from 8 leaves "01234567"; replacing 99 from 5 leaves "01234x". A count that is too
    // large is thus cut, while an offset of 5 in four characters, or a count of -1, throws code 1.
    const ScriptCase cases[] = {
        {"a fragment is no element", "",
         "var f = document.createDocumentFragment(); return [f.nodeType, f.nodeName, f.attributes, f.tagName].join()",
         "11,#document-fragment,,"},
        {"a new attribute's value is empty", "",
         "var a = document.createAttribute('title'); return [typeof a.value, a.value.length, a.nodeValue === ''].join()",
         "string,0,true"},
        {"counts past the end clamp", "<p id=p>0123456789</p>",
         "var t = document.getElementById('p').firstChild; var r = [t.substringData(6, 100)];"
         " t.deleteData(8, 1000); r.push(t.data); t.replaceData(5, 99, 'x'); r.push(t.data);"
         " return r.join()",
         "6789,01234567,01234x"},
        {"an offset past the end or a negative count throws", "<p id=p>0123</p>",
         "var t = document.getElementById('p').firstChild; var r = [];"
         " try { t.deleteData(5, 1); } catch (e) { r.push(e.code); }"
         " try { t.substringData(1, -1); } catch (e) { r.push(e.code); } return r.join()", "1,1"},
        {"line ends are line feeds", "<p id=p>Roger\nJones<!--a\nb--></p><pre id=q>l1\r\nl2</pre>",
         "var p = document.getElementById('p'); var q = document.getElementById('q').firstChild.data;"
         " return escape([p.firstChild.data, p.firstChild.substringData(5, 1), p.lastChild.data, q].join('|'))",
         "Roger%0AJones%7C%0A%7Ca%0Ab%7Cl1%0Al2"},
    };
    // In the row about line ends, escape makes the characters visible: a line feed reads %0A and
    // the separator %7C, and a carriage return left in the text would show as %0D.
    Expect(cases);
}

// The document's functions and its DOMImplementation: new documents, namespaced names, the
// window the document shows in, the selection and the element at a point.
TEST_F(DOMCore, DocumentFunctionsAndTheImplementation) {
    // The same kind of name is treated differently by different calls: a prefix without a
    // namespace is refused with 14 by createDocument, yet createElementNS accepts it and gives
    // X:Y. Names of HTML elements are answered in capitals, while the attribute name x:lang keeps
    // its case. A missing document element, doctype or selection joins as empty text, so some rows
    // also check typeof to tell a working function from an absent one.
    const ScriptCase cases[] = {
        {"createDocument", "",
         "var d = document.implementation.createDocument(null, 'root', null); var e = d.createElement('leaf');"
         " d.documentElement.appendChild(e); return [d.nodeType, d.documentElement.nodeName, e.parentNode ="
         "== d.documentElement, d.documentElement.ownerDocument === d, d === d.documentElement.parentNode,"
         " d.getElementsByTagName('leaf').length, typeof d.createTextNode, d.doctype].join()",
         "9,root,true,true,true,1,function,"},
        {"createDocument without a root, and bad names", "",
         "var i = document.implementation; var r = [i.createDocument('', '', null).documentElement];"
         " try { i.createDocument(null, 'a:b', null); } catch (e) { r.push(e.code); }"
         " try { i.createDocument(null, 'a b', null); } catch (e) { r.push(e.code); } return r.join()",
         ",14,5"},
        {"createHTMLDocument", "",
         "var d = document.implementation.createHTMLDocument('T'); var h = d.documentElement;"
         " return [h.nodeName, h.firstChild.nodeName, h.firstChild.firstChild.firstChild.data, h.lastChild.nodeName,"
         " d.getElementsByTagName('body').length, d === document].join()",
         "HTML,HEAD,T,BODY,1,false"},
        {"createDocumentType is null, as is doctype", "",
         "return [document.implementation.createDocumentType('html', '', ''), document.doctype,"
         " typeof document.implementation.createDocumentType].join()",
         ",,function"},
        {"createElementNS and createAttributeNS", "",
         "var e = document.createElementNS('http://www.w3.org/1999/xhtml', 'p'); var n = document.createElementNS(null,"
         " 'b'); var a = document.createAttributeNS('http://example.test/ns', 'x:lang');"
         " var r = [e.nodeName, n.nodeName, a.name, a.value === ''];"
         " r.push(document.createElementNS(null, 'x:y').nodeName);"
         " try { document.createElementNS('http://example.test/ns', ':y'); } catch (x) { r.push(x.code); }"
         " try { document.createAttributeNS('http://example.test/ns', 'xml:lang'); } catch (x) { r.push(x.code); }"
         " return r.join()",
         "P,B,x:lang,true,X:Y,14,14"},
        {"defaultView", "", "return [document.defaultView === window, document.defaultView.document === document].join()",
         "true,true"},
        {"getSelection without a selection", "", "return [typeof document.getSelection(), document.getSelection()].join()",
         "string,"},
    };
    Expect(cases);
}

// The element painted at a point of the view: the element, not its text; the body off the page.
TEST_F(DOMCore, ElementFromPoint) {
    // The view's size matters to the third probe: (390, 290) is still inside 400 by 300 but
    // outside both boxes.
    HeadlessPage page(400, 300);
    // With no body margin and absolute positions, the boxes are known in view coordinates: a
    // covers 10 to 110 across and 10 to 60 down, b covers 200 to 250 across and 100 to 150 down.
    // The points (20, 20) and (210, 110) fall inside them.
    ASSERT_TRUE(LoadHTML(page,
                         "<html><body style='margin:0'><div id=a style='position:absolute;left:10px;top:10px;"
                         "width:100px;height:50px'>text</div><div id=b style='position:absolute;left:200px;top:100px;"
                         "width:50px;height:50px'>b</div></body></html>"));
    // The answer is not checked here; if the load does not finish in time, the script below still
    // runs and its comparison decides.
    HeadlessPage::PumpUntil([&] { return page.GetDocument().IsLoadComplete(); }, TestDeadline().count());
    EXPECT_EQ(RunLater(page.GetDocument(),
                       "[document.elementFromPoint(20, 20).id, document.elementFromPoint(210, 110).id,"
                       " document.elementFromPoint(390, 290).nodeName].join()"),
              "a,b,BODY");
}

// The event constants and constructors, and what stands in for custom events and behaviours.
TEST_F(DOMCore, EventMasksConstructorsAndBehaviours) {
    // The event masks are single bits, for example 64 for CLICK and 131072 for SUBMIT, which is 2
    // to the power 17, whereas ADDITION and REMOVAL are plain numbers in sequence. Assigning to a
    // mask must leave it at 64 without throwing. The constructor row tries five interfaces with
    // new and then as a plain call, which makes the ten nines. A text node has no addBehavior, so
    // its type is "undefined".
    const ScriptCase cases[] = {
        {"masks on Event", "",
         "return [Event.MOUSEDOWN, Event.CLICK, Event.SUBMIT, Event.ABORT, Event.BACK, Event.ALT_MASK, Event.META_MASK,"
         " Event.AT_TARGET].join()",
         "1,64,131072,4194304,536870912,1,8,2"},
        {"the masks are constant", "", "Event.CLICK = 5; return Event.prototype.CLICK", "64"},
        {"MutationEvent", "",
         "return [MutationEvent.MODIFICATION, MutationEvent.ADDITION, MutationEvent.REMOVAL, MutationEvent.CLICK,"
         " MutationEvent.prototype.constructor === MutationEvent].join()",
         "1,2,3,64,true"},
        {"events are the browser's", "",
         "var e = Event.prototype; return [e.isCustom(), e.initEvent('x', true, true), e.initEvent.length].join()",
         "false,,3"},
        {"constructors throw 9", "",
         "var r = []; var all = [Event, MutationEvent, HTMLElement, HTMLDivElement, Element];"
         " for (var i = 0; i < all.length; i++) { try { new all[i](); r.push('made'); } catch (e) { r.push(e.code); }"
         " try { all[i](); r.push('called'); } catch (e) { r.push(e.code); } } return r.join()",
         "9,9,9,9,9,9,9,9,9,9"},
        {"behaviours", "<p id=p>x</p>",
         "var p = document.getElementById('p'); return [p.addBehavior('x.htc'), p.removeBehavior(0),"
         " typeof document.createTextNode('t').addBehavior].join()",
         "0,true,undefined"},
    };
    Expect(cases);
}
