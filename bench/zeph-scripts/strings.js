// String building by repeated concatenation.
var s = "";
for (var i = 0; i < 20000; i++) {
    s += "ab" + (i % 10);
}
print(s.length);
