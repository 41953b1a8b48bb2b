#!/usr/bin/env python3
"""Prints how many pixels of the pointer's current picture on $DISPLAY are not transparent
(0 when the window under the pointer hides it), read through the X server's XFIXES extension.
Prints nothing and fails when the server cannot tell."""

import ctypes
import sys


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def main():
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)

    display = x11.XOpenDisplay(None)
    if not display:
        return 1
    event, error = ctypes.c_int(), ctypes.c_int()
    major, minor = ctypes.c_int(4), ctypes.c_int(0)
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)) or \
            not xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor)):
        return 1
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        return 1
    picture = image.contents
    # Each pixel is ARGB in a long; the alpha byte says whether it shows.
    opaque = sum(1 for i in range(picture.width * picture.height) if (picture.pixels[i] >> 24) & 0xFF)
    x11.XFree(image)
    x11.XCloseDisplay(display)
    print(opaque)
    return 0


if __name__ == "__main__":
    sys.exit(main())
