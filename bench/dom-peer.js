// The DOM benchmark's peer: the same loops over the same page in jsdom under node. Prints the
// seconds the loop took. Usage: node dom-peer.js create|lookup|remove|loop  (jsdom found through
// NODE_PATH, e.g. a folder where `npm install jsdom` ran).
const { JSDOM } = require('jsdom');

let body = '';
if (process.argv[2] === 'remove') {
    for (let i = 0; i < 10000; i++) body += '<map name="m' + i + '"></map>';
} else {
    for (let i = 0; i < 1000; i++) body += '<p id="e' + i + '">item ' + i + '</p>';
}
const dom = new JSDOM('<html><body>' + body + '</body></html>');
const document = dom.window.document;

const loops = {
    create() {
        const b = document.body;
        for (let i = 0; i < 10000; i++) b.appendChild(document.createElement('div'));
    },
    lookup() {
        let found = 0;
        for (let i = 0; i < 10000; i++) if (document.getElementById('e' + (i % 1000))) found++;
        if (found !== 10000) throw new Error('lookup missed');
    },
    remove() {
        const b = document.body;
        let n = 0;
        while (b.lastChild) {
            b.removeChild(b.lastChild);
            n++;
        }
        if (n !== 10000) throw new Error('remove missed');
    },
    loop() {
        let found = 0;
        const g = function (x) { return x; };
        for (let i = 0; i < 10000; i++) if (g('e' + (i % 1000))) found++;
    },
};

const run = loops[process.argv[2]];
if (!run) {
    process.stderr.write('unknown loop\n');
    process.exit(2);
}
const start = process.hrtime.bigint();
run();
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
process.stdout.write(seconds.toFixed(9) + '\n');
