#!/usr/bin/env python3
"""Writes tests/fixtures/userdata/Bookmarks.plist: a binary property list of bookmarks in the
layout of the XML form the bookmark reader takes, made by Python's own plistlib as an oracle."""
import pathlib
import plistlib

here = pathlib.Path(__file__).resolve().parent.parent
bookmarks = {
    'Children': [{
        'Title': 'BookmarksBar',
        'Children': [{
            'URIDictionary': {'': 'https://a.example/', 'title': 'A & B \u00e9'},
            'URLString': 'https://a.example/',
            'WebBookmarkType': 'WebBookmarkTypeLeaf',
        }],
        'WebBookmarkType': 'WebBookmarkTypeList',
    }],
    'Title': '',
    'WebBookmarkType': 'WebBookmarkTypeList',
}
(here / 'tests/fixtures/userdata/Bookmarks.plist').write_bytes(plistlib.dumps(bookmarks, fmt=plistlib.FMT_BINARY))
