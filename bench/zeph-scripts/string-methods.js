// String methods: searching, cutting, case mapping and joining on a 10 000-character text.
var words = [];
for (var i = 0; i < 2000; i++) words.push("Word" + (i % 97));
var text = words.join(" ");
var found = 0, total = 0;
for (var round = 0; round < 40; round++) {
    var at = 0;
    while ((at = text.indexOf("Word5", at)) >= 0) { found++; at += 5; }
    total += text.lastIndexOf("Word1");
    for (var k = 0; k < 500; k++) {
        var piece = text.substring(k, k + 20);
        total += piece.toUpperCase().charCodeAt(3) + piece.slice(-4).length + piece.substring(2, 5).toLowerCase().length;
        total += text.charAt(k * 7).length + String.fromCharCode(65 + k % 26).charCodeAt(0);
    }
}
print(found, total);
