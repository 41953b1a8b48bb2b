// Regular expressions as pages use them: tests, execs with captures, global replaces with
// templates and functions, splits and matches over a few kilobytes of text.
var words = ["alpha", "Beta", "gamma42", "delta-7", "x@y.com", "2008-01-15", "EPSILON", "zeta_9"];
var text = "";
for (var i = 0; i < 400; i++) text += words[i % words.length] + (i % 7 == 0 ? ", " : " ");
var count = 0;
var email = /^[\w.]+@\w+\.(com|org)$/;
var date = /(\d{4})-(\d\d)-(\d\d)/;
var upper = /^[A-Z]+$/;
for (var round = 0; round < 150; round++) {
    for (var j = 0; j < words.length; j++) {
        if (email.test(words[j])) count++;
        var m = date.exec(words[j]);
        if (m) count += m[1].length + m[3].length;
        if (upper.test(words[j])) count++;
    }
    var replaced = text.replace(/(\w+)-(\d)/g, "$2:$1");
    count += replaced.length;
    count += text.replace(/[aeiou]/gi, function (v) { return v.toUpperCase ? "#" : "#"; }).length;
    count += text.split(/\s*,\s*|\s+/).length;
    count += text.match(/\d+/g).length;
    var g = /a(\w)/g, r;
    while ((r = g.exec(text)) !== null) count += r.index % 3;
}
print(count);
