"""Deck values rewritten in place: each in its own columns, every other byte kept."""

import decimal
import json
import os
import re
import subprocess
import tempfile

import numpy as np

from .common import DECK, StudyError, doing

INTEGER = re.compile(r"[-+]?\d+")
NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([EeDd]?[-+]?\d+)?")


def read_positions(deck_path, quelm, data=None):
    """The parsed deck at `deck_path` (quelm --check --json) with its "positions"; `data`, when
    given, is the deck's content as already read. quelm reads BE3.DAT of its working folder, so
    the deck is checked as a copy of that name in a scratch folder. A title byte that is not
    UTF-8 cannot stop the reading: the output is decoded with such bytes replaced (positions
    are columns, which no text decoding moves)."""
    if data is None:
        with doing("read the base deck", deck_path):
            with open(deck_path, "rb") as f:
                data = f.read()
    with doing("make a scratch folder to check the base deck in"):
        scratch_dir = tempfile.TemporaryDirectory(prefix="quelm-study-")
    with scratch_dir as scratch:
        with doing("copy the base deck to a scratch folder", scratch):
            with open(os.path.join(scratch, DECK), "wb") as f:
                f.write(data)
        with doing("run quelm --check", quelm):
            p = subprocess.run([quelm, "--check", "--json"], cwd=scratch, capture_output=True)
    out = p.stdout.decode("utf-8", errors="replace")
    err = p.stderr.decode("utf-8", errors="replace").strip()
    if p.returncode != 0:
        # quelm names the deck BE3.DAT; the user knows it by its own name.
        raise StudyError(f"{deck_path}: quelm refuses the deck: {err}")
    try:
        deck = json.loads(out)
    except ValueError as e:
        raise StudyError(f"{deck_path}: quelm --check --json gave no valid JSON ({e})") from None
    if "positions" not in deck:
        raise StudyError("this quelm gives no value positions with --check --json")
    return deck


def deck_lines(text):
    """Lines of a deck with their line ends, so that a rewrite keeps them byte for byte."""
    return text.splitlines(keepends=True)


def field_text(lines, pos):
    line, first, last = pos
    body = lines[line - 1].rstrip("\r\n")
    return body[first - 1:last]


def number_text(value, width, integer, old=""):
    """The text of `value` for a field of `width` columns that held `old`: the integer for an
    integer field; for a real, the fewest significant digits that read back as the same
    single-precision real, in the deck's own style: positional with a decimal point (20.0,
    0.00025) where the old field had no exponent, else with the old field's exponent letter
    (2.5E-4, 1.0D3). The other style, or no leading zero, when only that fits. None when
    nothing fits."""
    if integer:
        if float(value) != int(value):
            return None
        s = str(int(value))
        return s if len(s) <= width else None
    if not single_real(value):
        return None
    target = np.float32(value)
    for digits in range(1, 10):
        g = f"{value:.{digits}g}"
        if np.float32(float(g)) == target:
            break
    else:
        return None
    plain = format(decimal.Decimal(g), "f")
    if "." not in plain:
        plain += ".0"
    letter = next((ch for ch in old if ch in "EeDd"), "E")
    mant, exp = f"{value:.{digits - 1}E}".split("E")
    if "." in mant:
        mant = mant.rstrip("0").rstrip(".")
    if "." not in mant:
        mant += ".0"
    sci = f"{mant}{letter}{int(exp)}"
    bare = re.sub(r"^(-?)0\.", r"\1.", plain)
    forms = (sci, plain, bare) if any(ch in "EeDd" for ch in old) else (plain, bare, sci)
    for s in forms:
        if len(s) <= width and np.float32(float(re.sub("[Dd]", "E", s))) == target:
            return s
    return None


def single_real(value):
    """Whether `value` is within the range of a single-precision real: neither beyond its
    largest magnitude nor so small that it would read as 0."""
    with np.errstate(over="ignore", under="ignore"):
        v = np.float32(value)
    return bool(np.isfinite(v)) and (v != 0 or value == 0)


def change_values(text, positions, changes):
    """`text` with each value named in `changes` ({key: number}) rewritten right-justified in
    its own columns; every other byte stays. Raises StudyError for a key the deck does not have,
    a field that is not a plain number, or a value that does not fit."""
    lines = deck_lines(text)
    spans = {}
    for key, value in changes.items():
        pos = positions.get(key)
        if pos is None:
            raise StudyError(f'the deck has no value "{key}"')
        line, first, last = pos
        old = field_text(lines, pos)
        if "*" in old:
            raise StudyError(f'{key}: line {line} holds the repeat "{old.strip()}", which gives '
                             "several values: write them out one by one in the base deck")
        if not NUMBER.fullmatch(old.strip()):
            raise StudyError(f'{key}: line {line} columns {first}-{last} hold "{old}", not a '
                             "number")
        if (line, first) in spans:
            raise StudyError(f"{key} and {spans[(line, first)]} are one value of the deck")
        spans[(line, first)] = key
        body = lines[line - 1].rstrip("\r\n")
        # The field reaches left over the blanks before the value, up to one blank after the
        # previous value (or a comma, or the start of the line): the value stays right-justified
        # and ends in its own last column, and its neighbours keep theirs.
        start = first
        while start > 1 and body[start - 2] == " ":
            start -= 1
        if start > 1 and body[start - 2] != ",":
            start += 1
        first = min(start, first)
        width = last - first + 1
        integer = INTEGER.fullmatch(old.strip()) is not None
        new = number_text(value, width, integer, old.strip())
        if new is None and not integer and not single_real(value):
            raise StudyError(f"{key} = {value!r} is beyond the range of the deck's "
                             "single-precision reals")
        if new is None:
            kind = "integer " if integer else ""
            raise StudyError(f"{key} = {value!r} does not fit the {width}-column {kind}field "
                             f'"{old}" of line {line} (columns {first}-{last})')
        body = lines[line - 1]
        end = len(body.rstrip("\r\n"))
        pad = body[:end].ljust(last)
        lines[line - 1] = pad[:first - 1] + new.rjust(width) + pad[last:] + body[end:]
    return "".join(lines)


def deck_value(lines, positions, key):
    pos = positions.get(key)
    if pos is None:
        raise StudyError(f'the deck has no value "{key}"')
    old = field_text(lines, pos).strip()
    if "*" in old:
        old = old.split("*", 1)[1]
    try:
        return float(old.replace("D", "E").replace("d", "e"))
    except ValueError:
        raise StudyError(f'{key}: "{old}" is not a number') from None
