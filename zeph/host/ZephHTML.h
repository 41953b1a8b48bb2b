#pragma once

// The HTML half of the DOM as scripts see it: the members of the HTML element wrappers by
// element class (forms and controls, tables, links, images, frames, ...), the HTML document's
// members and collections, the live HTML collections (forms, images, rows, cells, options,
// a form's elements), element style objects, and the Image and Option constructors. Like
// DOM Core, nothing here holds page data: every read, write and call is a message of
// zeph/host/ZephHTMLMessages.h that the document answers from its tree.

#include "zeph/ZephValue.h"

#include <cstdint>

class Zeph;
class ZephNode;
class ZephTypeObject;

namespace ZephHTML {

// The class id (ZephTypeObject's table) of the wrapper of an HTML element of a DOMType.
int32_t classOf(int32_t domType);
// The prototype of that class (the HTMLElement one for classes without their own).
ZephTypeObject* prototypeOf(Zeph* engine, int32_t domType);

// Adds the HTML members of the wrapper's element class; the wrapper calls it the first time
// a script reads, writes or asks about one of its names, so wrappers made only to be moved
// around cost no member records.
void addElementMembers(ZephNode& wrapper);
// Adds the HTML document's members (title, cookie, URL, referrer, the collections, ...).
void addDocumentMembers(Zeph& engine, ZephTypeObject* document);
// document.contextual(style, ...): the rule for the contextual selector of the rule styles.
ZephValue contextual(Zeph& engine, ZephList* arguments);
// The window's members that answer from the page: frameElement.
void addWindowMembers(Zeph& engine, ZephTypeObject* holder);

// Forms and selects answer the names and indexes of their controls and options before
// their own members; the document answers the names of its forms, images and embeds after
// its own members. Empty when nothing of that name is there.
bool hasNamedAccess(int32_t domType);
ZephValue namedItem(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name);
// An index write on a select (options[i] = option, or null to remove): true when the name
// was an index and the write was handled.
bool putOptionByName(Zeph* engine, int32_t documentID, int32_t nodeRef, int32_t domType, const char* name,
                     ZephValue value);

// The prototypes of the HTML interfaces, and their constructors with Image and Option.
void createPrototypes(Zeph& engine);
void createConstructors(Zeph& engine, ZephTypeObject* holder);

// The CSS name of a script's style name (backgroundColor: background-color; cssFloat,
// styleFloat and align: float); names outside the table come back unchanged.
const char* cssPropertyName(const char* scriptName);

}  // namespace ZephHTML
