// Permutations and prefix reversals: every permutation of 0..n-1 in the order of the counting
// method, the number of flips until 0 comes first, their maximum and an alternating checksum.
function fannkuch(n) {
    var perm = new Array(n), perm1 = new Array(n), count = new Array(n);
    var maxFlips = 0, checksum = 0, sign = 1, r = n;
    for (var i = 0; i < n; i++) perm1[i] = i;
    while (true) {
        while (r != 1) { count[r - 1] = r; r--; }
        for (var k = 0; k < n; k++) perm[k] = perm1[k];
        var flips = 0, first;
        while ((first = perm[0]) != 0) {
            for (var lo = 0, hi = first; lo < hi; lo++, hi--) {
                var t = perm[lo]; perm[lo] = perm[hi]; perm[hi] = t;
            }
            flips++;
        }
        if (flips > maxFlips) maxFlips = flips;
        checksum += sign * flips;
        sign = -sign;
        // The next permutation: rotate the first r+1 elements left until a counter is left over.
        while (true) {
            if (r == n) return [maxFlips, checksum];
            var p0 = perm1[0];
            for (var j = 0; j < r; j++) perm1[j] = perm1[j + 1];
            perm1[r] = p0;
            if (--count[r] > 0) break;
            r++;
        }
    }
}
var lines = [];
for (var n = 6; n <= 8; n++) lines.push("fannkuch(" + n + ") " + fannkuch(n).join(" "));
for (var round = 0; round < 2; round++) lines.push("again " + fannkuch(8).join(" "));
print(lines.join("\n"));
