// The spectral norm of the infinite matrix A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1) cut to
// n by n, by ten rounds of the power method on A'A: float arithmetic in nested loops over
// arrays, with a function call per matrix element.
function a(i, j) { return 1 / ((i + j) * (i + j + 1) / 2 + i + 1); }

function multiplyAv(n, v, out) {
    for (var i = 0; i < n; i++) {
        var sum = 0;
        for (var j = 0; j < n; j++) sum += a(i, j) * v[j];
        out[i] = sum;
    }
}

function multiplyAtv(n, v, out) {
    for (var i = 0; i < n; i++) {
        var sum = 0;
        for (var j = 0; j < n; j++) sum += a(j, i) * v[j];
        out[i] = sum;
    }
}

function multiplyAtAv(n, v, out, scratch) {
    multiplyAv(n, v, scratch);
    multiplyAtv(n, scratch, out);
}

function spectralNorm(n) {
    var u = [], v = [], scratch = [];
    for (var i = 0; i < n; i++) u[i] = 1;
    for (var round = 0; round < 10; round++) {
        multiplyAtAv(n, u, v, scratch);
        multiplyAtAv(n, v, u, scratch);
    }
    var vBv = 0, vv = 0;
    for (var k = 0; k < n; k++) {
        vBv += u[k] * v[k];
        vv += v[k] * v[k];
    }
    return Math.sqrt(vBv / vv);
}

var out = [];
for (var n = 25; n <= 200; n *= 2) out.push(spectralNorm(n).toFixed(9));
print(out.join(" "));
