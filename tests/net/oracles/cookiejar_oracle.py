#!/usr/bin/env python3
"""Runs a table of Set-Cookie values and lookups through Python's http.cookiejar.

Reads a JSON list of steps on standard input: ["set", url, set-cookie value] stores a
cookie as the response of that URL would; ["get", url] asks for the Cookie header of a
request. Prints one line per "get": the header's value, empty when none is sent. Host-only
cookies stay host-only (DomainStrictNonDomain), as browsers keep them."""

import email.message
import json
import sys
import urllib.request
from http.cookiejar import CookieJar, DefaultCookiePolicy


class Response:
    def __init__(self, header):
        self._message = email.message.Message()
        self._message["Set-Cookie"] = header

    def info(self):
        return self._message


def main():
    jar = CookieJar(DefaultCookiePolicy(strict_ns_domain=DefaultCookiePolicy.DomainStrictNonDomain))
    for step in json.load(sys.stdin):
        if step[0] == "set":
            request = urllib.request.Request(step[1])
            jar.extract_cookies(Response(step[2]), request)
        else:
            request = urllib.request.Request(step[1])
            jar.add_cookie_header(request)
            print(request.get_header("Cookie") or "")


main()
