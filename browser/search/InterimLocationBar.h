#pragma once

// Until the navigation toolbar is built, a browser window can get a plain location strip: the
// location toolbar pane (300) is shown 28 pixels high above the tabs, with a location field
// (301) across it, and the completion list (312) in its container (313), parked hidden in the
// window. The navigation toolbar replaces this function and its caller.

class BrowserWindow;
class LocationField;

// Answers the field; null when the window lacks the panes to hold it or already has one.
LocationField* PlaceLocationFieldForNow(BrowserWindow& inWindow);
