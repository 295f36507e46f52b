"""The cases of a design: grid, one at a time, Latin hypercube, or a table of cases."""

import csv
import itertools
import math
import os

import numpy as np

from .common import StudyError


def design_cases(study, base):
    """[(case id, {parameter name: value}, label)] of the design; `base` holds each
    parameter's value in the base deck."""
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
        path = study.cases_file
        try:
            with open(path, newline="") as f:
                table = list(csv.DictReader(f))
        except OSError as e:
            raise StudyError(f"{path}: {e}") from None
        for n, r in enumerate(table, start=2):
            values = dict(base)
            for k, v in r.items():
                if k not in values:
                    raise StudyError(f"{path}: column {k!r} names no parameter")
                if v is not None and v.strip():
                    try:
                        values[k] = float(v)
                    except ValueError:
                        values[k] = math.nan
                    if not math.isfinite(values[k]):
                        raise StudyError(f"{path} line {n}: {k} = {v!r} is not a finite "
                                         "number")
            rows.append((values, "case"))
    return [(f"case-{i:04d}", values, label) for i, (values, label) in enumerate(rows, start=1)]
