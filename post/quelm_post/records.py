"""Fixed-column records as quelm writes them: a format is compiled into record templates
(literal text and numeric fields at known columns) and every line is matched against its
template. A line that does not match is an error naming the file and the line."""

import math
import re


class ParseError(Exception):
    """A line of a run's output that does not have the layout it must have."""

    def __init__(self, path, line_no, what):
        super().__init__(f"{path} line {line_no}: {what}")
        self.path = path
        self.line_no = line_no


class CutShort(ParseError):
    """A file that ends early, inside `what`, the record (or group of records read as one) that
    begins at line `line_no`: what a run killed or out of disk leaves."""

    def __init__(self, path, line_no, what):
        super().__init__(path, line_no, f"the file ends early, inside {what}")
        self.what = what

    def note(self):
        """The line that tells the user what was read of the file."""
        kept = (f"read up to line {self.line_no - 1}, its last whole record" if self.line_no > 1
                else "nothing of it was read")
        return (f"{self.path} ends early, inside {self.what} that begins at line {self.line_no} "
                f"(the run was stopped or its disk was full): {kept}")


class Field:
    def __init__(self, kind, start, width):
        self.kind = kind  # "I", "F", "E" or "A"
        self.start = start
        self.width = width


class Literal:
    def __init__(self, start, text):
        self.start = start
        self.text = text


def _tokens(body):
    """Splits a format body at its top-level commas, keeping quoted text and groups whole."""
    items, depth, cur, i = [], 0, "", 0
    while i < len(body):
        c = body[i]
        if c == "'":
            j = i + 1
            while True:
                j = body.index("'", j)
                if j + 1 < len(body) and body[j + 1] == "'":
                    j += 2
                    continue
                break
            cur += body[i:j + 1]
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if c == "," and depth == 0:
            items.append(cur)
            cur = ""
        elif c == "/" and depth == 0:
            if cur:
                items.append(cur)
            items.append("/")
            cur = ""
            i += 1
            if i < len(body) and body[i] == ",":
                i += 1
            continue
        else:
            cur += c
        i += 1
    if cur:
        items.append(cur)
    return [t.strip() for t in items if t.strip()]


_DESCRIPTOR = re.compile(r"^(\d*)([IFEA])(\d+)(?:\.(\d+))?$")


def _expand(tokens, records):
    """Appends the items of `tokens` to the current (last) record of `records`."""
    for t in tokens:
        rec = records[-1]
        if t == "/":
            records.append({"items": [], "col": 0})
            continue
        if t.startswith("'"):
            rec["items"].append(Literal(rec["col"], t[1:-1].replace("''", "'")))
            rec["col"] += len(t[1:-1].replace("''", "'"))
            continue
        m = re.match(r"^(\d*)\((.*)\)$", t)
        if m:
            for _ in range(int(m.group(1) or 1)):
                _expand(_tokens(m.group(2)), records)
            continue
        m = re.match(r"^(\d+)X$", t)
        if m:
            rec["col"] += int(m.group(1))
            continue
        m = re.match(r"^T(\d+)$", t)
        if m:
            rec["col"] = int(m.group(1)) - 1
            continue
        m = _DESCRIPTOR.match(t)
        if not m:
            raise ValueError(f"format item {t!r} is not understood")
        for _ in range(int(m.group(1) or 1)):
            w = int(m.group(3))
            rec["items"].append(Field(m.group(2), rec["col"], w))
            rec["col"] += w


def compile_format(text):
    """The record templates of a format without reversion: a list of item lists."""
    assert text.startswith("(") and text.endswith(")")
    records = [{"items": [], "col": 0}]
    _expand(_tokens(text[1:-1]), records)
    return [r["items"] for r in records]


def parse_number(text, kind):
    """One numeric field; a field of asterisks (overflow) is a missing value (None)."""
    s = text.strip()
    if s and set(s) == {"*"}:
        return None
    if kind == "I":
        if not re.fullmatch(r"[-+]?\d+", s):
            raise ValueError(f'expected an integer, found "{text}"')
        return int(s)
    if not re.fullmatch(r"[-+]?(\d+\.\d*|\.\d+|\d+)([EeD][-+]?\d+)?", s):
        raise ValueError(f'expected a number, found "{text}"')
    return float(s.replace("D", "E"))


def match_record(template, line, path, line_no):
    """Values of the fields of one line under its template; the literals must match."""
    width = 0
    for it in template:
        width = max(width, it.start + (len(it.text) if isinstance(it, Literal) else it.width))
    if len(line) > width and line[width:].strip():
        raise ParseError(path, line_no, f'unexpected text after column {width}: "{line}"')
    padded = line.ljust(width)
    values = []
    for it in template:
        if isinstance(it, Literal):
            got = padded[it.start:it.start + len(it.text)]
            if got != it.text:
                raise ParseError(path, line_no,
                                 f'expected "{it.text}" at column {it.start + 1}, found "{got}"')
        else:
            field = padded[it.start:it.start + it.width]
            if it.kind == "A":
                values.append(field)
                continue
            try:
                values.append(parse_number(field, it.kind))
            except ValueError as e:
                raise ParseError(path, line_no, f"column {it.start + 1}: {e}") from None
    return values


def parse_row(line, lead, width, count, kind, path, line_no):
    """A row of `count` numeric fields of `width` after `lead` blanks (a map or snapshot row)."""
    if len(line) != lead + width * count or line[:lead].strip():
        raise ParseError(path, line_no,
                         f"expected {lead} blanks and {count} fields of {width} characters, "
                         f'found "{line}"')
    out = []
    for n in range(count):
        a = lead + n * width
        try:
            out.append(parse_number(line[a:a + width], kind))
        except ValueError as e:
            raise ParseError(path, line_no, f"column {a + 1}: {e}") from None
    return out


def read_lines(path):
    """The lines of a run's output file without their CR LF ends."""
    lines, torn = read_whole_lines(path)
    if torn is None:
        return lines
    return lines + [torn[:-1] if torn.endswith("\r") else torn]


def read_whole_lines(path):
    """(lines, torn) of a run's output file: the lines that end with their line end, without
    it, and the text of a last line the file ends inside (None when it ends on a line end).
    Every record is written whole with its end, so a last line without one was cut short."""
    with open(path, "r", encoding="latin-1", newline="") as f:
        text = f.read()
    lines = text.split("\n")
    torn = lines.pop()
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    return lines, (torn if torn else None)


def nan_if_missing(v):
    return math.nan if v is None else v


def first_fields(template, n):
    """The template of a record whose statement ran out of values after `n` fields: the
    literals up to the next field are still written, nothing after it."""
    out, seen = [], 0
    for it in template:
        if isinstance(it, Field):
            if seen == n:
                break
            seen += 1
        out.append(it)
    return out
