#include "prefs/Kiosk.h"

StringList Kiosk::mSite;
StringList Kiosk::mForm;

void Kiosk::RemoveAll() {
    mSite.RemoveAll();
    mForm.RemoveAll();
}
