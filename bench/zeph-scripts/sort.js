// Sorting 100 000 numbers with a comparator, then 20 000 strings in the default order.
var seed = 12345;
function next() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; }
var numbers = [];
for (var i = 0; i < 100000; i++) numbers.push(next() % 1000000);
numbers.sort(function (a, b) { return a - b; });
var ordered = true;
for (var j = 1; j < numbers.length; j++) if (numbers[j - 1] > numbers[j]) ordered = false;
var texts = [];
for (var k = 0; k < 20000; k++) texts.push("k" + next() % 100000);
texts.sort();
print(ordered, numbers[0], numbers[50000], numbers[99999], texts[0], texts[19999]);
