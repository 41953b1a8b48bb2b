#pragma once

// Access keys: an element with an accesskey attribute is activated, as if clicked from the
// keyboard, by Control and its key.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class Document;
class Node;

namespace AccessKeys {
// The character a key typed with Control stands for: a control code is turned back into its
// letter (Control-A, code 1, is "A"); other codes (digits, and the letters a display sends
// as they are) stay.
UniChar KeyCharacter(UniChar code);
// Whether a key is typed as an access key: Control without Shift or Option. Command may come
// with it: a display whose accelerator is the Ctrl key sends both, and the menus' keys have
// had their turn before a key reaches the page.
bool IsAccessKeyEvent(EventModifiers modifiers);
// The first element in document order from the body (from the root without one) whose
// accesskey attribute starts with the key, compared in upper case; "]", "[" and "\" also match
// the access keys U+00DC, U+00C4 and U+00D6 (the umlaut keys of some keyboards, sent with
// Control held). Null for key 0 and when no element has it.
Node* FindElement(Document& document, UniChar key);
}  // namespace AccessKeys
