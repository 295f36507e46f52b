"""A finished (or stopped) study folder read back for notebooks: one pandas DataFrame of the
cases' parameters and outcomes, and each case's run loaded only when asked for."""

import csv
import json
import os

from ..units import study_units
from .files import CSV_NAME, MANIFEST, StudyError
from .outcomes import outcome_unit

TEXT_COLUMNS = ("case", "label", "status", "message")


class StudyResults:
    """`table`: one row per case with a result (index: case id), the parameters, status,
    exit_status, message and outcomes; `parameters` {name: deck keys}; `outcomes` the outcome
    columns; `units` {column: unit} of every column, "" for the texts and the exit status (also
    in table.attrs["units"])."""

    def __init__(self, folder, manifest, table):
        self.folder = folder
        self.design = manifest.get("design")
        keys = manifest["parameters"]  # the manifest sorts them: the table keeps their order
        self.parameters = {c: keys[c] for c in table.columns if c in keys}
        self.table = table
        known = set(self.parameters) | set(TEXT_COLUMNS) | {"exit_status"}
        self.outcomes = [c for c in table.columns if c not in known]
        self.units = study_units(table.columns, self.parameters, manifest.get("units", {}),
                                 self.outcomes, outcome_unit)
        table.attrs["units"] = self.units
        self._runs = {}

    def run(self, case):
        """The run of case `case` (a case id such as "case-0003"), through quelm_post.load."""
        if case not in self._runs:
            from .. import api
            path = os.path.join(self.folder, case)
            if not os.path.isdir(path):
                raise StudyError(f"{path}: no such case in the study")
            self._runs[case] = api.load(path)
        return self._runs[case]

    def __repr__(self):
        return (f"<study {self.folder}: {len(self.table)} cases, parameters "
                f"{', '.join(self.parameters)}>")


def load_study(folder):
    import pandas as pd
    folder = os.path.abspath(folder)
    try:
        with open(os.path.join(folder, MANIFEST)) as f:
            manifest = json.load(f)
    except (OSError, ValueError) as e:
        raise StudyError(f"{folder}: not a study folder ({MANIFEST}: {e})") from None
    path = os.path.join(folder, CSV_NAME)
    if not os.path.exists(path):
        raise StudyError(f"{path}: missing: the study has no finished case yet")
    table = pd.read_csv(path, dtype={c: str for c in TEXT_COLUMNS}, keep_default_na=False,
                        na_values={c: [""] for c in _numeric_columns(path)})
    return StudyResults(folder, manifest, table.set_index("case"))


def _numeric_columns(path):
    with open(path, newline="") as f:
        header = next(csv.reader(f))
    return [c for c in header if c not in TEXT_COLUMNS]
