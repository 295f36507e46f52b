"""The study file: base deck, parameters, design, outcomes and run options."""

import math
import os
import tomllib

import numpy as np

from .common import DESIGNS, StudyError


class Parameter:
    def __init__(self, entry, n):
        self.keys = entry.get("keys") or ([entry["key"]] if "key" in entry else None)
        if not self.keys:
            raise StudyError(f"parameter {n}: give key = \"section.NAME\" (or keys = [...])")
        self.name = entry.get("name", self.keys[0])
        self.values = entry.get("values")
        self.low, self.high = entry.get("low"), entry.get("high")
        self.scale = entry.get("scale", "linear")
        self.digits = int(entry.get("digits", 4))
        self.levels = entry.get("levels", 3)
        if self.scale not in ("linear", "log"):
            raise StudyError(f"{self.name}: scale is linear or log, found {self.scale!r}")
        if self.low is not None and self.high is not None:
            if self.scale == "log" and not (self.low > 0 and self.high > 0):
                raise StudyError(f"{self.name}: a log scale needs low and high above 0")

    def range_needed(self):
        if self.low is None or self.high is None:
            raise StudyError(f"{self.name}: the design needs low and high")

    def level_values(self):
        """The values of a grid or one-at-a-time design."""
        if self.values is not None:
            return [float(v) for v in self.values]
        self.range_needed()
        if self.levels < 2:
            raise StudyError(f"{self.name}: levels must be at least 2")
        u = np.linspace(0.0, 1.0, self.levels)
        return [self.rounded(v) for v in self.from_unit(u)]

    def rounded(self, v):
        """A generated value kept to `digits` significant digits, so that the value in the table
        is exactly the one in the deck."""
        return float(f"{float(v):.{self.digits}g}")

    def from_unit(self, u):
        if self.scale == "log":
            lo, hi = math.log10(self.low), math.log10(self.high)
            return 10.0 ** (lo + u * (hi - lo))
        return self.low + u * (self.high - self.low)


class Study:
    """A study file: base deck, parameters, design, outcomes, run options."""

    def __init__(self, path, folder=None, quelm=None):
        self.path = os.path.abspath(path)
        here = os.path.dirname(self.path)
        try:
            with open(self.path, "rb") as f:
                study_file = tomllib.load(f)
        except (OSError, tomllib.TOMLDecodeError) as e:
            raise StudyError(f"{path}: {e}") from None
        st = study_file.get("study", {})
        if "deck" not in st:
            raise StudyError(f'{path}: [study] needs deck = "path/to/BE3.DAT"')
        self.deck_path = os.path.join(here, st["deck"])
        stem = os.path.splitext(os.path.basename(self.path))[0]
        self.folder = os.path.abspath(folder or os.path.join(here, st.get("folder", stem + "-runs")))
        self.quelm = os.path.abspath(quelm or os.path.join(here, st["quelm"])) if (
            quelm or "quelm" in st) else None
        self.timeout = float(st.get("timeout", 600))
        self.parameters = [Parameter(p, n + 1) for n, p in enumerate(study_file.get("parameter", []))]
        if not self.parameters:
            raise StudyError(f"{path}: no [[parameter]] to vary")
        names = [p.name for p in self.parameters]
        if len(set(names)) != len(names):
            raise StudyError(f"{path}: two parameters share a name")
        self.design = study_file.get("design", {})
        kind = self.design.get("kind")
        if kind not in DESIGNS:
            raise StudyError(f"{path}: [design] kind is one of {', '.join(DESIGNS)}, "
                             f"found {kind!r}")
        self.kind = kind
        out = study_file.get("outcomes", {})
        self.recovery_pv = [float(v) for v in out.get("recovery_at_pv", [])]
        self.breakthrough_wor = float(out.get("breakthrough_wor", 0.1))
        self.here = here
