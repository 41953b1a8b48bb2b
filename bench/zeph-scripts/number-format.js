// Number formatting: toFixed, toExponential, toPrecision and toString with a radix.
var length = 0;
var x = 0.5;
for (var i = 0; i < 30000; i++) {
    x = (x * 7.31 + 0.123) % 1000;
    length += x.toFixed(2).length + x.toExponential(4).length + x.toPrecision(6).length;
    length += Math.floor(x * 1000).toString(16).length + (i % 2 ? x : -x).toFixed(0).length;
}
print(length);
