// A tag cloud: a JSON-like text of tags with their popularity is built, read back by eval,
// sorted by name, and turned into HTML with a font size per tag.
var syllables = ["ka", "lo", "mi", "re", "tu", "san", "vor", "el", "qui", "dra", "po", "zen"];
var seed = 17;
function random(limit) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % limit;
}

function makeTag() {
    var name = "";
    var count = 1 + random(3);
    for (var i = 0; i < count; i++) name += syllables[random(syllables.length)];
    return name + random(100);
}

function makeText(count) {
    var parts = [];
    for (var i = 0; i < count; i++)
        parts.push('{"tag": "' + makeTag() + '", "popularity": ' + (1 + random(5000)) + ', "url": "/tags/' + i + '"}');
    return "[" + parts.join(",\n") + "]";
}

function escapeHTML(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function makeCloud(tags) {
    var least = Infinity, most = -Infinity;
    for (var i = 0; i < tags.length; i++) {
        least = Math.min(least, tags[i].popularity);
        most = Math.max(most, tags[i].popularity);
    }
    var spread = Math.log(most) - Math.log(least) || 1;
    // Ties broken down to the address, which is unique: the engines' sorts need not be stable.
    tags.sort(function (a, b) {
        if (a.tag != b.tag) return a.tag < b.tag ? -1 : 1;
        if (a.popularity != b.popularity) return a.popularity - b.popularity;
        return a.url < b.url ? -1 : a.url > b.url ? 1 : 0;
    });
    var html = "";
    for (var k = 0; k < tags.length; k++) {
        var size = Math.floor(8 + 24 * (Math.log(tags[k].popularity) - Math.log(least)) / spread);
        html += '<a href="' + escapeHTML(tags[k].url) + '" style="font-size: ' + size + 'px" title="' +
                tags[k].popularity + ' uses">' + escapeHTML(tags[k].tag) + "</a> ";
    }
    return html;
}

var total = 0, checksum = 0, first = "";
for (var round = 0; round < 6; round++) {
    var tags = eval(makeText(2500));
    var html = makeCloud(tags);
    if (!first) first = html.substring(0, 120);
    total += html.length;
    for (var c = 0; c < html.length; c += 97) checksum = (checksum * 7 + html.charCodeAt(c)) % 1000003;
}
print(first);
print(total, checksum);
