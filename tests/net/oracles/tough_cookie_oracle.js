#!/usr/bin/env node
// Runs a table of Set-Cookie values and lookups through tough-cookie, an RFC 6265 cookie jar.
//
// Reads a JSON list of steps on standard input: ["set", url, set-cookie value] stores a cookie
// as the response of that URL would; ["get", url] asks for the Cookie header of a request;
// ["wait", seconds] moves the jar's clock on. Prints one line per "get": the header's value,
// empty when none is sent. The first argument is the folder that holds tough-cookie.
'use strict';
const path = require('path');
const { CookieJar } = require(path.join(process.argv[2], 'tough-cookie'));

let offset = 0;
const realNow = Date.now;
Date.now = () => realNow() + offset;
const RealDate = Date;
global.Date = class extends RealDate {
    constructor(...args) { if (args.length === 0) super(RealDate.now()); else super(...args); }
    static now() { return RealDate.now(); }
};

const steps = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const jar = new CookieJar(undefined, { rejectPublicSuffixes: true, looseMode: false });
const out = [];
for (const step of steps) {
    if (step[0] === 'set')
        jar.setCookieSync(step[2], step[1], { ignoreError: true });
    else if (step[0] === 'wait')
        offset += step[1] * 1000;
    else
        out.push(jar.getCookieStringSync(step[1]));
}
process.stdout.write(out.map((line) => line + '\n').join(''));
