// Arithmetic in a loop of 1,000,000 iterations.
var s = 0;
for (var i = 0; i < 1000000; i++) {
    s = (s + i * 3) % 1000003;
}
print(s);
