#pragma once

// Kiosk mode's lists: the patterns of the sites a kiosk may show and of the texts its forms
// may not send. The kiosk panel of the preferences window edits them.

#include "foundation/StringList.h"

class Kiosk {
public:
    static StringList mSite;
    static StringList mForm;

    // Empties both lists.
    static void RemoveAll();
};
