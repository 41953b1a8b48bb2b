#!/usr/bin/env python3
"""Writes the preferences window's view resources: the window (views/132.json), the overview
pane (600) and the 23 panels (601-623), laid out from the short descriptions below.

    make-prefs-views.py [RESOURCES-DIR]

The pane ids are the ones the preferences window's code answers to (prefs/window/); the
texts are the labels users read. Run it after changing a description and commit its output.
"""

import json
import os
import sys

W = 520          # a panel's width
ROW = 24         # the height of a line of controls
LEFT = 12

# Panel buttons of the overview and of the favourites toolbar: kind k is panel 600 + k and
# has the pane id k + 9.
PANELS = [
    (601, "Scripts"), (602, "Searches"), (603, "Security"), (604, "Kiosk"), (605, "Java"),
    (606, "Downloads"), (607, "Style Sheets"), (608, "General"), (609, "Pages"),
    (610, "Completion"), (611, "Fonts"), (612, "Cookies"), (613, "Identity"), (614, "Network"),
    (615, "Plug-ins"), (616, "Caches"), (617, "Bookmarks"), (618, "History"), (619, "Images"),
    (620, "Source"), (621, "Display"), (622, "Error Report"), (623, "Applications"),
]


def C(pid, label, indent=0):
    return ("check", pid, label, indent)


def R(pairs, caption=None, indent=0, inline=False, columns=1):
    return ("radio", pairs, caption, indent, inline, columns)


def P(pid, caption, items, width=200, indent=0):
    return ("popup", pid, caption, items, width, indent)


def E(pid, caption, width=60, unit=None, indent=0):
    return ("edit", pid, caption, width, unit, indent)


def T(text, indent=0):
    return ("caption", text, indent)


def L(pid, indent=0):
    return ("label", pid, indent)


def B(pairs, indent=0):
    return ("buttons", pairs, indent)


def K(pairs):
    return ("colours", pairs)


def TB(pid, cls, height, userCon=0):
    return ("table", pid, cls, height, userCon)


def G(rows, columns=2):
    """Check boxes, columns to a line."""
    return ("grid", rows, columns)


SIZES = ["9", "10", "11", "12", "13", "14", "16", "18", "20", "24", "28", "Other\u2026"]
UNITS = ["Minutes", "Hours", "Days", "Weeks", "Months"]
COUNTS = [str(n) for n in range(1, 14)]

PANEL_ROWS = {
    601: {"tabs": [
        (704, "Scripts", [
            C(27001, "Run scripts on pages"),
            T("Language features scripts may use:"),
            G([(27040, "Core objects"), (27041, "Regular expressions"), (27042, "Exceptions"),
               (27043, "Document object model"), (27044, "Events"), (27045, "Style access"),
               (27046, "Old object model (document.all)"), (27047, "XMLHttpRequest")]),
        ]),
        (705, "Permissions", [
            T("Scripts may:"),
            G([(27015, "Read the referrer"), (27018, "Set cookies"), (27017, "Read cookies"),
               (27016, "Change the status bar"), (27019, "Use the history"),
               (27020, "Open windows when clicked"), (27022, "Open pop-up windows"),
               (27037, "Move and resize windows"), (27023, "Raise and lower windows"),
               (27021, "Hide toolbars")]),
            C(27055, "Let pages replace the contextual menu"),
        ]),
        (707, "Advanced", [
            C(27051, "Report script errors in the debugger"),
            C(27036, "Stop scripts that run longer than:"),
            P(27014, "", ["5 seconds", "10 seconds", "15 seconds", "30 seconds", "60 seconds", "120 seconds"],
              width=140, indent=20),
            C(27050, "Scripts reach only their own site"),
            C(27052, "Scripts may call Java"),
            C(27053, "Strict script checking"),
            C(27054, "Report script warnings"),
        ]),
    ]},
    602: {"tabs": [
        (702, "Search Engines", [
            TB(16001, "PrST", 250),
            B([(16003, "Add"), (16004, "Remove")]),
        ]),
        (703, "Search Paths", [
            T("Folders searched for local pages:"),
            TB(5001, "PrPT", 226, userCon=0),
            B([(5002, "Add\u2026"), (5004, "Remove")]),
        ]),
    ]},
    603: {"tabs": [
        (700, "Warnings", [
            C(11001, "Warn before following a link to a secure page"),
            C(11002, "Warn before sending a form by mail"),
            C(11003, "Warn when entering or leaving a secure page"),
            C(11009, "Send my e-mail address as the FTP password"),
            P(11005, "Downloaded programs:", ["Never open", "Ask first", "Open after a warning",
                                               "Open when safe", "Never ask"]),
        ]),
        (701, "Passwords", [
            C(19005, "Keep passwords in the system keyring"),
            B([(19006, "Open Keyring")]),
            TB(19001, "PrAT", 180),
            B([(19002, "Add\u2026"), (19003, "Show\u2026"), (19004, "Remove")]),
        ]),
        (729, "Domain Names", [
            T("International domain names:"),
            R([(11100, "Never show them"), (11101, "Show those of the list below"),
               (11102, "Show them unless they mix scripts"), (11103, "Always show them")]),
            TB(11111, "PrIT", 120),
            B([(11104, "Remove")]),
        ]),
    ]},
    604: {"tabs": [
        (708, "Display", [
            C(24029, "Ctrl-K enters kiosk mode"),
            C(24012, "Work offline"),
            C(24014, "Hide the mouse pointer"),
            C(24015, "Type with the on-screen keyboard"),
            G([(24022, "Navigation bar"), (24024, "Favourites bar"), (24013, "Status bar"),
               (24025, "Links bar"), (24023, "Location bar")]),
            C(24016, "Keep a log of the pages visited"),
            E(24026, "Log line:", width=380, indent=20),
        ]),
        (709, "Home", [
            C(24018, "Return to the kiosk home page"),
            E(24009, "Home page:", width=360, indent=20),
            C(24011, "After this many idle minutes:", indent=20),
            E(24010, "", width=50, unit="minutes", indent=40),
            C(24017, "After a session of:", indent=20),
            E(24019, "", width=50, unit="minutes", indent=40),
            C(24020, "Offer a button to end the session", indent=20),
            C(24021, "Remove history and cookies on return", indent=20),
        ]),
        (710, "Sites and Forms", [
            C(24001, "Allow only these sites:"),
            TB(24002, "PrKT", 90),
            B([(24003, "Add"), (24004, "Remove")]),
            C(24005, "Refuse forms holding these texts:"),
            TB(24006, "PrKT", 90),
            B([(24007, "Add"), (24008, "Remove")]),
        ]),
        (711, "Start Page", [
            C(24027, "Show a start page of my own"),
            E(24028, "Start page:", width=360, indent=20),
        ]),
    ]},
    605: {"rows": [
        C(21006, "Run Java applets"),
        C(21012, "Only applets from the page's own site", indent=20),
    ]},
    606: {"tabs": [
        (712, "Destination", [
            P(14027, "Put downloads:", ["In the download folder", "Ask for a folder", "In the folder below"], width=260),
            L(14028),
            B([(14029, "Choose\u2026"), (14030, "Desktop")]),
        ]),
        (713, "Web Sites", [
            R([(14007, "Only the page"), (14008, "The page and its links"),
               (14009, "The pages of its site"), (14010, "Everything linked")], caption="Download:"),
            E(14003, "Link depth:", width=50),
            E(14004, "Most files:", width=60),
            E(14006, "Most data:", width=80, unit="KB"),
            G([(14023, "Images"), (14024, "Sounds"), (14025, "Embedded objects"), (14026, "Applets")]),
            T("Leave out addresses containing:"),
            ("exclusions", [(14011, 14012), (14013, 14014), (14015, 14016), (14017, 14018),
                            (14019, 14020), (14021, 14022)]),
        ]),
        (714, "Download List", [
            C(14032, "Open finished files with their programs"),
            C(14031, "Remove finished downloads from the list"),
            C(14033, "Open the download window when a download starts"),
            C(14034, "Close the download window when all are done"),
            R([(18004, "Do nothing"), (18005, "Open the download window"), (18006, "Start waiting downloads")],
              caption="At start:"),
            P(14001, "Waiting downloads:", ["Start them", "Ask", "Leave them"]),
            P(14002, "When going online:", ["Start them", "Ask", "Leave them"]),
        ]),
    ]},
    607: {"rows": [
        C(29001, "Use the pages' style sheets"),
        R([(29002, "72 dots per inch"), (29003, "96 dots per inch"), (29004, "Custom:")],
          caption="Screen resolution for lengths:"),
        E(29009, "", width=50, unit="dots per inch", indent=40),
        B([(29005, "Measure\u2026")], indent=40),
        T("My style sheets:"),
        TB(29008, "PrPT", 120, userCon=1),
        B([(29007, "Add\u2026"), (29006, "Remove")]),
    ]},
    608: {"tabs": [
        (715, "General", [
            R([(1001, "Never"), (1002, "When several are selected"), (1003, "Always")],
              caption="Ask before removing list entries:"),
            C(1026, "Sort lists only with a modifier key"),
            C(18011, "Start offline"),
            C(1039, "Smooth text"),
            C(1019, "Confirm quitting"),
            P(1030, "Mouse wheel:", ["Slowest", "Slow", "Normal", "Fast", "Faster", "Fastest"], width=200),
        ]),
        (716, "Windows", [
            R([(18009, "An empty page"), (18010, "The home page")], caption="New windows show:"),
            C(18012, "Stack new windows"),
            R([(18001, "Nothing"), (18002, "An empty window"), (18003, "The home page")], caption="At start open:"),
            P(18013, "Links from other programs:", ["Open in the front window", "Open in a new window",
                                                     "Open in a new tab"], width=320),
        ]),
        (727, "Tabs", [
            C(18017, "Use tabs"),
            C(18016, "Show the tab bar with a single tab", indent=20),
            C(18018, "Open tabs in place of windows", indent=20),
            C(18019, "Ctrl-W closes the tab", indent=20),
            C(18022, "Show tab previews", indent=20),
            C(18021, "Confirm closing a window with tabs", indent=20),
            C(18020, "Open new tabs behind", indent=20),
            ("shortcuts", [18030, 18031, 18032, 18033, 18034]),
        ]),
        (717, "Contextual Menu", [
            R([(1013, "Program's own menu"), (1012, "System menu")], caption="Contextual menu:", inline=True),
            E(1014, "Delay:", width=50, unit="ticks"),
            G([(26001, "Page"), (26002, "Frame"), (26003, "Link"), (26004, "Image"), (26005, "Background image"),
               (26006, "Applet"), (26007, "Overview"), (26008, "All links"), (26009, "Back and forward"),
               (26010, "Check syntax"), (26011, "Home page"), (26012, "Bookmarks"), (26013, "Clipboard"),
               (26014, "Speak"), (26015, "Save"), (26016, "Find"), (26017, "Print"), (26018, "Open"),
               (26019, "Reload"), (26020, "Download"), (26021, "Source"), (26022, "Scripts")], columns=3),
        ]),
    ]},
    609: {"rows": [
        E(2001, "Home page:", width=380),
        E(2002, "Search page:", width=380),
        E(2003, "Help page:", width=380),
    ]},
    610: {"rows": [
        C(1015, "Complete addresses while I type"),
        C(1027, "Select the completion", indent=20),
        C(1020, "From bookmark addresses", indent=20),
        C(1021, "From bookmark titles", indent=20),
        C(1022, "From the history", indent=20),
        E(1023, "Put in front:", width=80, indent=20),
        E(1024, "Put behind:", width=80, indent=20),
    ]},
    611: {"rows": [
        ("font", 4001, "Serif:"),
        ("font", 4002, "Sans-serif:"),
        ("font", 4003, "Monospace:"),
        ("font", 4008, "Cursive:"),
        ("font", 4009, "Fantasy:"),
        P(4004, "Size:", SIZES, width=180),
        P(4007, "Smallest size:", SIZES, width=180),
        P(4005, "Language:", ["German", "English", "French", "Spanish", "Italian", "Dutch", "Swedish", "Danish",
                              "Finnish", "Norwegian", "Portuguese", "Polish", "Czech", "Russian", "Japanese",
                              "Chinese", "Korean", "Hungarian"], width=240),
        R([(4011, "Sans-serif"), (4010, "Serif")], caption="Headings:", inline=True),
        R([(4013, "Sans-serif"), (4012, "Serif")], caption="Text:", inline=True),
    ]},
    612: {"rows": [
        P(7004, "Cookies:", ["Refuse all", "Refuse", "Ask", "Accept quietly", "Accept", "Accept for the session"],
          width=300),
        C(7011, "Remember my answers", indent=20),
        C(7012, "Accept cookies that end with the session"),
        C(7013, "Refuse cookies of other sites"),
        B([(7002, "Show Cookies\u2026")]),
    ]},
    613: {"tabs": [
        (728, "Browser", [
            R([(10002, "Tolm"), (10003, "Identity 1"), (10004, "Identity 2"), (10015, "Identity 3"),
               (10016, "Identity 4"), (10005, "Custom:"), (10066, "Identity 6"), (10067, "Identity 7"),
               (10068, "Identity 8"), (10069, "Identity 9"), (10070, "Identity 10")],
              caption="Identify the browser as:", columns=2),
            E(10006, "User agent:", width=380),
        ]),
        (706, "Scripts", [
            R([(27002, "Tolm"), (27003, "Identity 1"), (27004, "Identity 2"), (27056, "The user agent's")],
              caption="Scripts see the browser as:", columns=2),
            ("versions", [(27005, 27008, "Own version:"), (27006, 27009, "Version 1:"), (27007, 27010, "Version 2:")]),
        ]),
    ]},
    614: {"tabs": [
        (718, "Protocols", [
            G([(9002, "HTTP"), (9008, "HTTPS"), (9003, "FTP"), (9004, "Mail (mailto)"), (9005, "Local files")]),
            T("Cipher families:"),
            G([(9012, "Export"), (9013, "Low"), (9014, "Medium"), (9015, "High"), (9016, "Strong")]),
        ]),
        (719, "HTTP", [
            R([(10001, "Always"), (10009, "Within a site"), (10008, "Never")], caption="Send the referrer:"),
            P(10020, "Protocol:", ["HTTP/1.0", "HTTP/1.1"], width=180),
            P(10021, "Connections:", ["Close after each request", "Keep alive", "Keep alive and pipeline"],
              width=300),
        ]),
        (720, "Connections", [
            C(20001, "Several connections at once"),
            P(20002, "Most connections:", COUNTS, width=200, indent=20),
            P(20003, "For page parts:", COUNTS, width=200, indent=20),
            P(20009, "For downloads:", COUNTS, width=200, indent=20),
        ]),
        (721, "Proxy", [
            R([(10010, "No automatic configuration"), (10011, "Configure from this address:")]),
            E(10012, "", width=400, indent=20),
            C(10013, "The FTP proxy is the HTTP proxy"),
            C(10014, "The FTP proxy speaks HTTP"),
        ]),
        (722, "Traffic Log", [
            C(10022, "Remember host addresses"),
            C(20004, "Keep a traffic log"),
            C(20005, "Empty the log at start", indent=20),
            L(20006, indent=20),
            B([(20007, "Choose\u2026"), (20008, "Empty Log")], indent=20),
        ]),
    ]},
    615: {"rows": [
        C(28001, "Run plug-ins"),
        C(28002, "Only plug-ins from the page's own site", indent=20),
    ]},
    616: {"tabs": [
        (723, "Disk Cache", [
            L(6001),
            B([(6003, "Choose\u2026")]),
            ("usage", 6014, "In use (MB):"),
            E(6002, "Size:", width=60, unit="MB"),
            E(6024, "Keep free:", width=60, unit="MB"),
            R([(6004, "Never"), (6005, "When full"), (6006, "At quit")], caption="Remove old pages:", inline=True),
            ("unitpair", 6016, 6008, "Older than:"),
            ("unitpair", 6021, 6022, "Check every:"),
            R([(6017, "Never"), (6018, "Once a session"), (6019, "Always"), (6020, "When expired")],
              caption="Check pages for changes:", columns=2),
            C(6023, "Never check images"),
            B([(6007, "Clear Now")]),
        ]),
        (724, "Image Cache", [
            E(6009, "Size:", width=80, unit="KB"),
            ("usage", 6011, "In use (KB):"),
            B([(6010, "Empty Now")]),
        ]),
    ]},
    617: {"rows": [
        C(18007, "Open the bookmarks at start"),
        C(18014, "Ask for a title when adding a bookmark"),
        R([(12001, "Never"), (12002, "At start"), (12003, "At quit"), (12007, "Regularly")],
          caption="Check bookmarks:", inline=True),
        ("unitpair", 12004, 12005, "Every:"),
        C(12006, "Go online to check"),
        R([(12011, "Always"), (12012, "On a change"), (12013, "On an error")], caption="Tell me:", inline=True),
        C(12008, "Open the bookmark window"),
        C(12009, "Play a sound"),
        ("unitpair", 12014, 12015, "Mark changes for:"),
    ]},
    618: {"rows": [
        C(18008, "Open the history at start"),
        E(6012, "Keep at most:", width=60, unit="pages"),
        C(6013, "Forget the history at quit"),
        B([(6015, "Clear History\u2026")]),
    ]},
    619: {"rows": [
        C(15011, "Show images"),
        C(3024, "Show background images", indent=20),
        C(15014, "Only images from the page's own site", indent=20),
        C(3019, "Show inline frames"),
        C(3021, "Only frames from the page's own site"),
        P(3018, "Animations:", ["Do not animate", "Animate once", "Animate three times", "Animate always"],
          width=260),
        C(3028, "Fit large images to the window"),
        C(15012, "Keep decoded images in memory"),
    ]},
    620: {"rows": [
        ("font", 17014, "Font:"),
        P(17013, "Size:", SIZES, width=180),
        R([(17007, "Built-in viewer"), (17008, "Text editor"), (17012, "This program:")], caption="Show source in:"),
        L(17009, indent=20),
        B([(17011, "Choose\u2026")], indent=20),
        C(17006, "Colour the source"),
        K([(17001, "Background"), (17003, "Text"), (17002, "Tags"), (17004, "Comments"), (17005, "Declarations")]),
    ]},
    621: {"tabs": [
        (725, "Page Display", [
            C(3026, "Mark link targets and found text"),
            C(3004, "Use the pages' colours"),
            K([(3008, "Background"), (3009, "Text"), (3010, "Links"), (3011, "Visited links"),
               (3012, "Active links")]),
            G([(3003, "Use the pages' fonts"), (3027, "Use the pages' font sizes"), (3015, "Background sounds"),
               (3002, "Blinking text"), (3020, "Marquees"), (3007, "Frames"), (3006, "Resizable frames"),
               (3005, "Frame scroll bars"), (3013, "Access keys"), (3014, "Refresh by META tags")]),
            P(3025, "Link underlining:", ["Never", "When pointed at", "Always"], width=240),
            E(3023, "Page margin:", width=50, unit="pixels"),
            C(3022, "Let pages set the margin"),
        ]),
        (726, "Compatibility", [
            G([(23001, "Old frame borders"), (23002, "Old window names"), (23003, "Old table widths"),
               (23005, "Old file fields"), (23006, "Script comments end scripts"), (23007, "No-wrap cells"),
               (23008, "Old image borders"), (23009, "Case-sensitive XML names"), (23010, "No element list"),
               (23011, "Strict style sheets"), (23012, "Old alignment")]),
        ]),
    ]},
    622: {"rows": [
        C(13000, "Report markup errors"),
        E(13001, "Most errors:", width=60, indent=20),
        E(13002, "Most warnings:", width=60, indent=20),
        E(13005, "Most hints:", width=60, indent=20),
        P(13003, "Check against:", ["HTML 3.2", "HTML 4.01", "The page's own", "XHTML 1.0"], width=240, indent=20),
        C(13006, "Open errors in the text editor"),
        C(13007, "Use the page's DOCTYPE", indent=20),
    ]},
    623: {"rows": [
        P(8003, "Web:", ["-", "Other\u2026"], width=300),
        P(8004, "Mail:", ["-", "Other\u2026"], width=300),
        P(8005, "News:", ["-", "Other\u2026"], width=300),
        P(8007, "Feeds:", ["-", "Other\u2026"], width=300),
        P(8006, "FTP:", ["-", "Other\u2026"], width=300),
        P(8008, "Text editor:", ["-", "Other\u2026"], width=300),
        P(8009, "HTML editor:", ["-", "Other\u2026"], width=300),
    ]},
}

_caption_ids = [40000]


def caption_id():
    _caption_ids[0] += 1
    return _caption_ids[0]


def menu_items(texts):
    return [{"text": text} for text in texts]


def frame(left, top, right, bottom):
    return [left, top, right, bottom]


def text_width(text):
    return 7 * len(text) + 8


def lay_rows(rows, width):
    """The panes of rows laid out top to bottom; answers (panes, height)."""
    panes = []
    y = 8
    for row in rows:
        kind = row[0]
        if kind == "check":
            _, pid, label, indent = row
            panes.append({"class": "cbox", "id": pid, "frame": frame(LEFT + indent, y, width - 8, y + 18),
                          "title": label, "message": pid})
            y += ROW
        elif kind == "grid":
            items, columns = row[1], row[2]
            col_width = (width - LEFT - 8) // columns
            for i, (pid, label) in enumerate(items):
                x = LEFT + 20 + (i % columns) * col_width
                top = y + (i // columns) * ROW
                panes.append({"class": "cbox", "id": pid, "frame": frame(x, top, x + col_width - 24, top + 18),
                              "title": label, "message": pid})
            y += ((len(items) + columns - 1) // columns) * ROW
        elif kind == "radio":
            _, pairs, caption, indent, inline, columns = row
            x = LEFT + indent
            if caption:
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(x, y, x + text_width(caption), y + 18),
                              "text": caption})
                if inline:
                    x += text_width(caption) + 4
                else:
                    y += ROW
                    x += 20
            group = pairs[0][0]
            if inline:
                for pid, label in pairs:
                    w = text_width(label) + 22
                    panes.append({"class": "radi", "id": pid, "frame": frame(x, y, x + w, y + 18), "title": label,
                                  "group": group, "message": pid})
                    x += w + 4
                y += ROW
            else:
                col_width = (width - 8 - x) // columns
                for i, (pid, label) in enumerate(pairs):
                    left = x + (i % columns) * col_width
                    top = y + (i // columns) * ROW
                    panes.append({"class": "radi", "id": pid, "frame": frame(left, top, left + col_width - 4, top + 18),
                                  "title": label, "group": group, "message": pid})
                y += ((len(pairs) + columns - 1) // columns) * ROW
        elif kind == "popup":
            _, pid, caption, items, pw, indent = row
            x = LEFT + indent
            cw = text_width(caption) if caption else 0
            panes.append({"class": "popm", "id": pid, "frame": frame(x, y, min(width - 8, x + cw + pw), y + 22),
                          "title": caption, "message": pid, "items": menu_items(items)})
            y += ROW + 4
        elif kind == "font":
            _, pid, caption = row
            panes.append({"class": "popm", "id": pid, "frame": frame(LEFT, y, LEFT + 120 + 220, y + 22),
                          "title": caption, "message": pid, "items": []})
            y += ROW + 4
        elif kind == "edit":
            _, pid, caption, ew, unit, indent = row
            x = LEFT + indent
            if caption:
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(x, y + 2, x + text_width(caption), y + 20),
                              "text": caption})
                x += text_width(caption) + 4
            right = min(width - 8, x + ew)
            panes.append({"class": "DDed", "id": pid, "frame": frame(x, y, right, y + 22), "text": "",
                          "maxChars": 255})
            if unit:
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(right + 6, y + 2, right + 6 + text_width(unit), y + 20),
                              "text": unit})
            y += ROW + 4
        elif kind == "caption":
            _, text, indent = row
            panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT + indent, y, width - 8, y + 18),
                          "text": text})
            y += ROW
        elif kind == "label":
            _, pid, indent = row
            panes.append({"class": "TCap", "id": pid, "frame": frame(LEFT + indent, y, width - 8, y + 18), "text": "",
                          "framed": True})
            y += ROW
        elif kind == "buttons":
            _, pairs, indent = row
            x = LEFT + indent
            for pid, title in pairs:
                w = max(80, text_width(title) + 16)
                panes.append({"class": "push", "id": pid, "frame": frame(x, y, x + w, y + 22), "title": title,
                              "message": pid})
                x += w + 8
            y += ROW + 6
        elif kind == "colours":
            pairs = row[1]
            for i, (pid, label) in enumerate(pairs):
                x = LEFT + 20 + (i % 2) * 220
                top = y + (i // 2) * ROW
                panes.append({"class": "ClrC", "id": pid, "frame": frame(x, top, x + 28, top + 18), "message": pid})
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(x + 34, top, x + 200, top + 18),
                              "text": label})
            y += ((len(pairs) + 1) // 2) * ROW
        elif kind == "table":
            _, pid, cls, height, user_con = row
            pane = {"class": cls, "id": pid, "frame": frame(LEFT, y, width - 12, y + height),
                    "shade": [61166, 62451, 65535]}
            if user_con:
                pane["userCon"] = user_con
            panes.append(pane)
            y += height + 6
        elif kind == "exclusions":
            for i, (check, edit) in enumerate(row[1]):
                x = LEFT + 20 + (i % 2) * 240
                top = y + (i // 2) * (ROW + 2)
                panes.append({"class": "cbox", "id": check, "frame": frame(x, top + 2, x + 20, top + 20), "title": "",
                              "message": check})
                panes.append({"class": "DDed", "id": edit, "frame": frame(x + 24, top, x + 220, top + 22), "text": "",
                              "maxChars": 255})
            y += ((len(row[1]) + 1) // 2) * (ROW + 2)
        elif kind == "shortcuts":
            keys = ["Click", "Ctrl-click", "Middle-click", "Ctrl-Shift-click", "Shift-middle-click"]
            for key, pid in zip(keys, row[1]):
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT + 20, y, LEFT + 160, y + 16),
                              "text": key + ":", "font": 1})
                panes.append({"class": "capt", "id": pid, "frame": frame(LEFT + 164, y, width - 8, y + 16), "text": "",
                              "font": 1})
                y += 18
            y += 6
        elif kind == "versions":
            for major, minor, caption in row[1]:
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT, y + 2, LEFT + 110, y + 20),
                              "text": caption})
                panes.append({"class": "DDed", "id": major, "frame": frame(LEFT + 114, y, LEFT + 150, y + 22), "text": "",
                              "maxChars": 2})
                panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT + 154, y + 2, LEFT + 162, y + 20),
                              "text": "."})
                panes.append({"class": "DDed", "id": minor, "frame": frame(LEFT + 164, y, LEFT + 200, y + 22), "text": "",
                              "maxChars": 2})
                y += ROW + 4
        elif kind == "usage":
            _, pid, caption = row
            panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT, y, LEFT + 110, y + 18), "text": caption})
            panes.append({"class": "capt", "id": pid, "frame": frame(LEFT + 114, y, LEFT + 240, y + 18), "text": ""})
            y += ROW
        elif kind == "unitpair":
            _, edit, popup, caption = row
            panes.append({"class": "capt", "id": caption_id(), "frame": frame(LEFT, y + 2, LEFT + 130, y + 20),
                          "text": caption})
            panes.append({"class": "DDed", "id": edit, "frame": frame(LEFT + 134, y, LEFT + 184, y + 22), "text": "",
                          "maxChars": 5})
            panes.append({"class": "popm", "id": popup, "frame": frame(LEFT + 192, y, LEFT + 352, y + 22), "title": "",
                          "message": popup, "items": menu_items(UNITS)})
            y += ROW + 4
        else:
            raise ValueError(kind)
    return panes, y + 4


def make_panel(pid, description):
    if "rows" in description:
        panes, height = lay_rows(description["rows"], W)
        return {"class": "view", "id": pid, "frame": frame(0, 0, W, height), "image": [W, height], "panes": panes}
    tabs = description["tabs"]
    contents = []
    height = 0
    for tab_id, title, rows in tabs:
        panes, h = lay_rows(rows, W - 16)
        contents.append((tab_id, title, panes))
        height = max(height, h)
    top = 24
    panel_height = top + height + 12
    panes = [{"class": "CTbg", "id": 39000 + pid - 600, "frame": frame(0, top - 4, W, panel_height)}]
    for tab_id, title, inner in contents:
        panes.append({"class": "view", "id": tab_id + 9000, "frame": frame(8, top + 4, W - 8, top + 4 + height),
                      "image": [W - 16, height], "visible": False, "panes": inner})
    x = 8
    for i, (tab_id, title, _) in enumerate(contents):
        w = text_width(title) + 24
        panes.append({"class": "CTab", "id": tab_id, "frame": frame(x, 0, x + w, top), "title": title,
                      "message": tab_id, "link": tab_id + 9000, "value": 1 if i == 0 else 0})
        x += w + 2
    return {"class": "view", "id": pid, "frame": frame(0, 0, W, panel_height), "image": [W, panel_height],
            "panes": panes}


def make_overview():
    panes = []
    columns = 5
    bw, bh = 96, 56
    for i, (panel, label) in enumerate(PANELS):
        x = 12 + (i % columns) * (bw + 4)
        y = 10 + (i // columns) * (bh + 6)
        kind = panel - 600
        panes.append({"class": "PrBt", "id": kind + 9, "frame": frame(x, y, x + bw, y + bh), "message": panel,
                      "flags": 2, "panes": [
                          {"class": "PrTx", "id": 0, "frame": frame(0, bh - 18, bw, bh), "text": label}]})
    rows = (len(PANELS) + columns - 1) // columns
    height = 10 + rows * (bh + 6) + 8
    return {"class": "view", "id": 600, "frame": frame(0, 0, W, height), "image": [W, height], "panes": panes}


def make_window(overview_height):
    width = W + 20
    bar = 32
    toolbar = 64
    panel_top = bar + toolbar + 4
    height = panel_top + overview_height + 10
    return {
        "class": "PrWn", "id": 132, "title": "Preferences", "bounds": [120, 80, 120 + width, 80 + height],
        "attributes": "close",
        "panes": [
            {"class": "StPn", "id": 1, "frame": frame(0, 0, width, bar), "bindings": "lr", "listView": 2,
             "closed": False, "panes": [
                 {"class": "PrBt", "id": 3, "frame": frame(8, 4, 108, 28), "message": 600, "flags": 0, "panes": [
                     {"class": "PrTx", "id": 0, "frame": frame(0, 4, 100, 22), "text": "Show All"}]}]},
            {"class": "PrTb", "id": 4, "frame": frame(0, bar, width, bar + toolbar), "bindings": "lr", "panes": [
                {"class": "PrOv", "id": 5, "frame": frame(width - 20, 20, width - 4, 44), "bindings": "r"}]},
            {"class": "view", "id": 2, "frame": frame(0, panel_top, width, height), "bindings": "lrtb",
             "image": [width, height - panel_top]},
            {"class": "push", "id": 6, "frame": frame(width - 196, height - 32, width - 106, height - 10),
             "title": "Defaults", "message": 55000, "bindings": "rb", "visible": False},
            {"class": "push", "id": 7, "frame": frame(width - 98, height - 32, width - 12, height - 10),
             "title": "Undo", "message": 55001, "bindings": "rb", "visible": False},
        ],
    }


def sheet(number, title, panes, height):
    return {"class": "Shee", "id": number, "title": title, "bounds": [0, 0, 380, height], "panes": panes + [
        {"class": "push", "id": 1, "frame": [280, height - 36, 360, height - 14], "title": "OK", "message": 900,
         "default": True},
        {"class": "push", "id": 2, "frame": [184, height - 36, 264, height - 14], "title": "Cancel", "message": 901}]}


def make_sheets():
    return {
        196: sheet(196, "Font Size", [
            {"class": "capt", "id": 4, "frame": [20, 16, 200, 34], "text": "Font size in points:"},
            {"class": "DDed", "id": 3, "frame": [204, 14, 260, 36], "text": "", "maxChars": 3}], 92),
        209: sheet(209, "Screen Resolution", [
            {"class": "capt", "id": 5, "frame": [20, 14, 360, 50],
             "text": "Measure the bar below on your screen and enter its length:"},
            {"class": "pane", "id": 6, "frame": [20, 56, 350, 64], "attachments": [
                {"class": "Ccer", "fore": [0, 0, 0], "back": [0, 0, 0]}]},
            {"class": "DDed", "id": 3, "frame": [20, 76, 100, 98], "text": "", "maxChars": 10},
            {"class": "popm", "id": 4, "frame": [108, 76, 260, 98], "title": "", "items": menu_items([
                "Millimetres", "Centimetres", "Inches"])}], 150),
        136: sheet(136, "Clear Cache", [
            {"class": "capt", "id": 4, "frame": [20, 16, 360, 50], "text": "Remove everything from the cache?"}], 100),
        170: sheet(170, "Clear History", [
            {"class": "capt", "id": 4, "frame": [20, 16, 360, 50], "text": "Forget every page of the history?"}], 100),
    }


def write(folder, number, data):
    with open(os.path.join(folder, f"{number}.json"), "w", encoding="utf-8") as out:
        json.dump(data, out, indent=1, ensure_ascii=False)
        out.write("\n")


def main():
    resources = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    views = os.path.join(resources, "views")
    overview = make_overview()
    write(views, 600, overview)
    write(views, 132, make_window(overview["frame"][3]))
    for number, data in make_sheets().items():
        write(views, number, data)
    for pid, description in PANEL_ROWS.items():
        _caption_ids[0] = 40000
        write(views, pid, make_panel(pid, description))


if __name__ == "__main__":
    main()
