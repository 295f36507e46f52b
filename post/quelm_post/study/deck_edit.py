"""Deck values rewritten in place: each in its own columns, every other byte kept."""

import json
import os
import re
import subprocess

import numpy as np

from .common import DECK, StudyError

INTEGER = re.compile(r"[-+]?\d+")
NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([EeDd]?[-+]?\d+)?")


def read_positions(deck_dir, quelm):
    """The parsed deck of `deck_dir` (quelm --check --json) with its "positions"."""
    p = subprocess.run([quelm, "--check", "--json"], cwd=deck_dir, capture_output=True,
                       text=True)
    if p.returncode != 0:
        raise StudyError(f"{os.path.join(deck_dir, DECK)}: quelm refuses the deck: "
                         f"{p.stderr.strip()}")
    deck = json.loads(p.stdout)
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


def number_text(value, width, integer):
    """The shortest text of `value` that reads back as the same single-precision real (or the
    integer), or None when even that is wider than `width`."""
    if integer:
        if float(value) != int(value):
            return None
        s = str(int(value))
        return s if len(s) <= width else None
    target = np.float32(value)
    for digits in range(1, 10):
        g = f"{value:.{digits}g}"
        if np.float32(float(g)) != target:
            continue
        if "." not in g and "e" not in g and len(g) + 2 <= width:
            g += ".0"  # a real stays a real where it fits
        # The plain form where it fits, else a compact exponent or no leading zero.
        for s in (g, _compact_exponent(f"{value:.{digits - 1}E}"), re.sub(r"^(-?)0\.", r"\1.", g)):
            if len(s) <= width and np.float32(float(s)) == target:
                return s
        return None
    return None


def _compact_exponent(s):
    mant, exp = s.split("E")
    e = int(exp)
    mant = mant.rstrip("0").rstrip(".") if "." in mant else mant
    return f"{mant}E{e}"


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
        new = number_text(value, width, integer)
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
