#pragma once

#include <vector>

// Forward declarations of the document tree's classes, for headers that only point at them.

class ElementList;
class Node;
class NodeAttr;
class NodeCDATA;
class NodeComment;
class NodeDocFragment;
class NodeElement;
class NodeForm;
class NodeIterator;
class NodeLayoutBox;
class NodeRef;
class NodeText;
class TreeDocument;
class TreeServices;

// Types of other subsystems that nodes only point at.
class Download;
struct CSS2Color;
struct CSS2Length;
struct CSS2Unit;
class CascadeSettings;
class LayoutDocument;
class LayoutProperties;
class StyleSheet;
class TextLayoutObject;
class Zeph;
class ZephTypeObject;
class LayoutObject;

// A border's colour per pixel row, outermost first (the style's list, repeated here so that
// headers need not include the style's records).
using ColorList = std::vector<CSS2Color>;
