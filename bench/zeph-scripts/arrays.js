// Array filling by index, then a pass reading it back.
var a = [];
for (var i = 0; i < 200000; i++) {
    a[i] = i * 2;
}
var sum = 0;
for (var j = 0; j < a.length; j++) {
    sum = (sum + a[j]) % 1000003;
}
print(a.length, sum);
