#pragma once

// Computed display for tests until the style engine computes it: each element's display from
// the HTML 4 default style sheet, overridden by "display", "position" and "float" declarations
// of its style attribute (nothing else of CSS is read). FakeTreeServices applies it.

#include <cstdint>

class Node;

namespace FakeDefaultDisplay {

// The HTML 4 default display of a tag id (inline for tags the default sheet does not name).
int16_t ForTag(int16_t tag);

// Sets the element's computed display, its hidden flag (display none) and, when it has a
// FakeLayoutObject, the box kinds, position and float.
void Apply(Node* node);

// Copies what Apply sets from one element to another.
void Copy(Node* from, Node* to);

}  // namespace FakeDefaultDisplay
