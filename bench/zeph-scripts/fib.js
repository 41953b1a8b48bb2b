// Recursive calls: fib(25) makes about 250,000 calls.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
print(fib(25));
