"""Fixed-column fields as the report prints them, and strictness on lines that do not match."""

import pytest

from quelm_post.records import (ParseError, compile_format, first_fields, match_record,
                                parse_number, parse_row)


@pytest.mark.parametrize("text,kind,value", [
    ("  .250", "F", 0.25),
    ("-.1230E-01", "E", -0.0123),
    (" .8662E+03", "E", 866.2),
    ("  2800.", "F", 2800.0),
    ("   -1.", "F", -1.0),
    ("   25", "I", 25),
    ("******", "F", None),  # overflow: a missing value
])
def test_numbers(text, kind, value):
    assert parse_number(text, kind) == pytest.approx(value) if value is not None else \
        parse_number(text, kind) is None


@pytest.mark.parametrize("text,kind", [("  1O.0", "F"), ("      ", "F"), (" 2.5", "I"),
                                       ("1.2.3", "F"), ("**-*", "F")])
def test_bad_numbers(text, kind):
    with pytest.raises(ValueError):
        parse_number(text, kind)


def test_touching_fields_and_literals():
    t = compile_format("(1X,'A =',F6.2,F6.2,3X,'B(',I3,')')")[0]
    assert match_record(t, " A =150.00165.50   B(  7)", "f", 3) == [150.0, 165.5, 7]
    with pytest.raises(ParseError, match=r"^f line 3: expected \"B\(\""):
        match_record(t, " A =150.00165.50   X(  7)", "f", 3)
    with pytest.raises(ParseError, match="unexpected text after column"):
        match_record(t, " A =150.00165.50   B(  7) extra", "f", 3)
    # A statement that ran out of values ends at the next field.
    t = first_fields(compile_format("(1X,I3,' x',I3,I3)")[0], 1)
    assert match_record(t, "   7 x", "f", 1) == [7]


def test_map_rows_wrap_and_must_be_complete():
    assert parse_row("       .700  .695", 5, 6, 2, "F", "r", 1) == [0.7, 0.695]
    with pytest.raises(ParseError, match="r line 9"):
        parse_row("       .700  .695", 5, 6, 3, "F", "r", 9)
    with pytest.raises(ParseError, match="column 12"):
        parse_row("       .700  .6x5", 5, 6, 2, "F", "r", 9)
