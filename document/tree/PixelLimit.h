#pragma once

// The largest length in pixels a page can give, by attribute or by style, either way: layout
// adds lengths up in 32 bits, and a page may write any number of digits. Lengths are clamped
// to it where they enter (attribute lengths as they are read, style lengths as they become
// pixels), so that the sums of a box's margins, borders, paddings and content cannot wrap.
constexpr long kMaxPixels = 1L << 22;
