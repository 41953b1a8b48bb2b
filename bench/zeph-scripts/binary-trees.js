// Many small objects: complete binary trees built recursively, walked for a checksum and
// dropped, a long-lived tree kept beside them. Mostly work for the collector.
function TreeNode(left, right, item) {
    this.left = left;
    this.right = right;
    this.item = item;
}

TreeNode.prototype.check = function () {
    if (this.left == null) return this.item;
    return this.item + this.left.check() - this.right.check();
};

function bottomUp(item, depth) {
    if (depth <= 0) return new TreeNode(null, null, item);
    return new TreeNode(bottomUp(2 * item - 1, depth - 1), bottomUp(2 * item, depth - 1), item);
}

var minDepth = 4, maxDepth = 11, lines = [];
lines.push("stretch " + bottomUp(0, maxDepth + 1).check());
var longLived = bottomUp(0, maxDepth);
for (var depth = minDepth; depth <= maxDepth; depth += 2) {
    var iterations = 1 << (maxDepth - depth + minDepth), check = 0;
    for (var i = 1; i <= iterations; i++) check += bottomUp(i, depth).check() + bottomUp(-i, depth).check();
    lines.push(iterations * 2 + " trees of depth " + depth + " check " + check);
}
lines.push("long lived " + longLived.check());
print(lines.join("\n"));
