#!/usr/bin/env python3
"""Writes tests/fixtures/js/number-format.js and its .expected: toFixed, toExponential and
toPrecision over hard cases (values near half-way points, the extremes, long expansions),
with the expected digits computed from the exact value of each double by Python's decimal
module (a value exactly half-way rounds away from zero, as the language asks). Run once;
the outputs are committed."""
import decimal
import os
import sys
from decimal import Decimal, ROUND_HALF_UP

decimal.getcontext().prec = 2000

VALUES = [0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 1.045, 1.255, 4.35, 8.345, 9.995, 99.99, 0.045,
          10.235, 123.456, 1234.5678, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, -1 / 3, 1e-7, 5e-7, 1.23e-5, 0.000001234,
          1.0000000000000002, 0.9999999999999999, 4503599627370495.5, 9007199254740993.0, 1e20, 9.5e20,
          123456789012345680000.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e21, 1e-21,
          6.02214076e23, 299792458.0, 0.000244140625, 0.1 + 0.2, -0.022, -0.5e-10, 7.0, 25.0, 1e100, 3.14159265358979,
          2 ** -20, 1.25e-3]
FIXED = [0, 1, 2, 3, 5, 10, 20]
EXPONENTIAL = [0, 1, 2, 5, 10, 16, 20]
PRECISION = [1, 2, 3, 5, 10, 17, 21]


def rounded(x, digits):
    """x rounded to `digits` significant digits, half away from zero: (digit string, exponent)."""
    d = Decimal(x)
    if d == 0:
        return "0" * digits, 0
    exponent = d.adjusted()
    q = d.scaleb(-exponent).quantize(Decimal(1).scaleb(-(digits - 1)), rounding=ROUND_HALF_UP)
    if q >= 10:
        exponent += 1
        q = d.scaleb(-exponent).quantize(Decimal(1).scaleb(-(digits - 1)), rounding=ROUND_HALF_UP)
    text = format(abs(q), "f").replace(".", "")
    return text[:digits].ljust(digits, "0"), exponent


def exponent_text(e):
    return "e+%d" % e if e >= 0 else "e%d" % e


def to_fixed(x, f):
    if abs(x) >= 1e21:
        return None
    q = Decimal(x).quantize(Decimal(1).scaleb(-f), rounding=ROUND_HALF_UP)
    text = format(abs(q), "f")
    return ("-" if x < 0 else "") + text


def to_exponential(x, f):
    digits, e = rounded(abs(x), f + 1)
    body = digits[0] + ("." + digits[1:] if f > 0 else "")
    return ("-" if x < 0 else "") + body + exponent_text(e)


def to_precision(x, p):
    sign = "-" if x < 0 else ""
    if x == 0:
        return "0" if p == 1 else "0." + "0" * (p - 1)
    digits, e = rounded(abs(x), p)
    if e < -6 or e >= p:
        return sign + digits[0] + ("." + digits[1:] if p > 1 else "") + exponent_text(e)
    if e >= 0:
        return sign + digits[:e + 1] + ("." + digits[e + 1:] if p > e + 1 else "")
    return sign + "0." + "0" * (-e - 1) + digits


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "js")
    script = ["// toFixed, toExponential and toPrecision over hard cases; the expected digits come",
              "// from the exact values (tools/gen-number-format-cases.py)."]
    expected = []
    for x in VALUES:
        literal = repr(x)
        for f in FIXED:
            text = to_fixed(x, f)
            if text is None:
                continue
            script.append("print((%s).toFixed(%d));" % (literal, f))
            expected.append(text)
        for f in EXPONENTIAL:
            script.append("print((%s).toExponential(%d));" % (literal, f))
            expected.append(to_exponential(x, f))
        for p in PRECISION:
            script.append("print((%s).toPrecision(%d));" % (literal, p))
            expected.append(to_precision(x, p))
    with open(os.path.join(folder, "number-format.js"), "w") as out:
        out.write("\n".join(script) + "\n")
    with open(os.path.join(folder, "number-format.expected"), "w") as out:
        out.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    sys.exit(main())
