#pragma once

// The user's Save Forms and Fill In Forms commands on a page: every form of the page (and of
// its frames, the frames first) goes to the saved form contents under the page's address, form
// k to slot k, and is written to the keychain; filling in writes the saved forms back into a
// page at that address (its forms' actions may differ after a "?"). A page with no saved forms
// is filled from the personal data of the form data window: a pair of field names (separated
// by commas) and the value for fields of such an id, else name.

class Document;

// False when the keychain refused the saved forms (they stay marked as changed).
bool SavePageForms(Document& inPage);
// The number of forms filled in.
int FillInPageForms(Document& inPage);
// The same for the document's own forms, not its frames' (each frame fills its own when it
// has loaded).
int FillInOwnForms(Document& inDocument);
