#pragma once

// Until the navigation toolbar places them, a browser window can get a plain location strip:
// the location toolbar pane (300) is shown 28 pixels high above the tabs, with the location
// field (301) across it and the search field (302) at its right end, and the completion list
// (312) in its container (313), parked hidden in the window. The toolbar replaces this
// function and its caller.

class BrowserWindow;
class LocationField;

// Answers the location field; null when the window lacks the panes to hold it or already has
// one.
LocationField* PlaceLocationFieldForNow(BrowserWindow& inWindow);
