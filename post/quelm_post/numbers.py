"""One written form for every number in the toolkit's CSV files: the shortest text that reads
back as the same double, integers without a decimal point, missing values left empty."""

import math
import numbers


def format_number(value):
    """CSV text of one value: '' for a missing value (None or NaN), the digits of an integer,
    and for a real the shortest decimal form that reads back as the same double (repr)."""
    if value is None:
        return ""
    if isinstance(value, bool):
        raise TypeError("a truth value is not a number of the tables")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    value = float(value)
    if math.isnan(value):
        return ""
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return repr(value)
