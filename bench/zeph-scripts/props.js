// Property reads and writes in a loop.
var o = {a: 1, b: 2, c: 0};
for (var i = 0; i < 300000; i++) {
    o.c = (o.a + o.b + o.c) % 65536;
    o.a = o.b;
    o.b = i & 7;
}
print(o.c);
