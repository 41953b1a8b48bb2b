// Inner functions reading and writing their enclosing function's variables: a counter made
// per iteration, and a helper that adds into its caller's total.
function makeCounter(start) {
    var count = start;
    function step(by) { count += by; return count; }
    return step;
}
var total = 0;
for (var i = 0; i < 100000; i++) {
    var counter = makeCounter(i);
    total = (total + counter(1) + counter(2)) % 1000003;
}
function sumWith(list, scale) {
    var sum = 0;
    function add(x) { sum += x * scale; }
    for (var j = 0; j < list.length; j++) add(list[j]);
    return sum;
}
var list = [];
for (var k = 0; k < 1000; k++) list.push(k);
var s = 0;
for (var r = 0; r < 1000; r++) s = (s + sumWith(list, r)) % 1000003;
print(total, s);
