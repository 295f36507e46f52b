"""The cases of a design: grid, one at a time, Latin hypercube, or a table of cases."""

import csv
import itertools
import math

import numpy as np

from .common import MAX_CASES, StudyError, doing
from .studyfile import decode_text


def design_size(study, limit=MAX_CASES):
    """The number of cases of the design, counted without drawing a value (for one at a time,
    the most it can give: levels equal to the base value are not repeated); a cases file is
    read up to `limit` + 1 cases."""
    counts = [len(p.values) if p.values is not None else p.levels for p in study.parameters]
    if study.kind == "grid":
        return math.prod(counts)
    if study.kind == "one-at-a-time":
        return 1 + sum(counts)
    if study.kind == "latin-hypercube":
        return study.samples
    return len(cases_table(study, limit)[1])


def check_size(study, max_cases=MAX_CASES):
    """Refuses a design of more than `max_cases` cases before anything is drawn or written."""
    n = design_size(study, max_cases)
    if n > max_cases:
        where = (f"{study.cases_file}: more than {max_cases} cases" if study.kind == "cases"
                 else f"{study.shown}: [design]: {n} cases, more than {max_cases}")
        raise StudyError(f"{where}: give --max-cases N to run a larger study")
    return n


def cases_table(study, limit):
    """(header, [(line, {parameter: value given})]) of the cases file, read once per study. A
    byte-order mark is skipped; bytes that are not UTF-8, a column that names no parameter or
    is named twice, a row of another length than the header, a value that is not a finite
    number and a file without a case are refused with the line. Reading stops after `limit` + 1
    cases, so that a huge file is refused quickly."""
    cached = getattr(study, "_cases_table", None)
    if cached is not None and cached[2] == limit:
        return cached[:2]
    path = study.cases_file
    with doing("read the cases file", path):
        with open(path, "rb") as f:
            data = f.read()
    study.cases_bytes = data
    text = decode_text(path, data)
    names = [p.name for p in study.parameters]
    reader = csv.reader(text.splitlines(keepends=True))
    try:
        header = next(reader, None)
        if header is None or not any(h.strip() for h in header):
            raise StudyError(f"{path}: no cases: the file is empty (give a header line of "
                             "parameter names, then one case per line)")
        header = [h.strip() for h in header]
        for n, h in enumerate(header, start=1):
            if not h:
                raise StudyError(f"{path} line 1: column {n} has no name")
            if h not in names:
                raise StudyError(f'{path} line 1: column "{h}" names no parameter '
                                 f"(parameters: {', '.join(names)})")
            if header.count(h) > 1:
                raise StudyError(f'{path} line 1: column "{h}" is given twice')
        rows = []
        for cells in reader:
            if not cells or not any(c.strip() for c in cells):
                continue
            if len(cells) != len(header):
                raise StudyError(f"{path} line {reader.line_num}: {len(cells)} values for "
                                 f"{len(header)} column{'s' if len(header) > 1 else ''} (an "
                                 "empty cell keeps the base value)")
            values = {}
            for k, v in zip(header, cells):
                if v.strip():
                    try:
                        values[k] = float(v)
                    except ValueError:
                        values[k] = math.nan
                    if not math.isfinite(values[k]):
                        raise StudyError(f"{path} line {reader.line_num}: {k} = {v.strip()!r} "
                                         "is not a finite number")
            rows.append((reader.line_num, values))
            if len(rows) > limit:
                break
    except csv.Error as e:
        raise StudyError(f"{path} line {reader.line_num}: {e}") from None
    if not rows:
        raise StudyError(f"{path}: no cases: the file has its header line but no case")
    study._cases_table = (header, rows, limit)
    return header, rows


def design_cases(study, base, max_cases=MAX_CASES):
    """[(case id, {parameter name: value}, label)] of the design; `base` holds each
    parameter's value in the base deck. A design of more than `max_cases` is refused."""
    check_size(study, max_cases)
    ps = study.parameters
    rows = []
    if study.kind == "grid":
        for combo in itertools.product(*[p.level_values() for p in ps]):
            rows.append((dict(zip([p.name for p in ps], combo)), "grid"))
    elif study.kind == "one-at-a-time":
        rows.append((dict(base), "base"))
        for p in ps:
            for v in p.level_values():
                if v == base[p.name]:
                    continue
                values = dict(base)
                values[p.name] = v
                rows.append((values, p.name))
    elif study.kind == "latin-hypercube":
        n = study.samples
        rng = np.random.default_rng(study.seed)
        columns = {}
        for p in ps:
            p.range_needed()
            # One sample in each of the n equal strata, the strata shuffled per parameter.
            u = (rng.permutation(n) + rng.random(n)) / n
            columns[p.name] = [p.rounded(v) for v in p.from_unit(u)]
        for i in range(n):
            rows.append(({p.name: columns[p.name][i] for p in ps}, "sample"))
    else:
        for _, given in cases_table(study, max_cases)[1]:
            rows.append((dict(base, **given), "case"))
    for values, _ in rows:
        for p in ps:
            if not math.isfinite(values[p.name]):
                p.check.fail(f"the value {values[p.name]!r} of the design is not a finite "
                             "number")
    return [(f"case-{i:04d}", values, label) for i, (values, label) in enumerate(rows, start=1)]
