"""Outcomes of a finished case run: recovery, breakthrough, peaks and material balances."""

import re

import numpy as np


def _num(v):
    return float("nan") if v is None else float(v)


def outcome_names(recovery_pv):
    return (["final_recovery"] + [f"recovery_at_{pv:g}_pv" for pv in recovery_pv] +
            ["breakthrough_time", "peak_injector_pressure", "peak_kfac", "cum_gas_mscf",
             "oil_balance", "gas_balance", "water_balance", "max_abs_oil_balance",
             "max_abs_gas_balance", "max_abs_water_balance"])


def outcomes(run, recovery_pv, breakthrough_wor):
    """Outcomes of a finished run: recovery (fraction of the oil in place) at the end and at
    given injected pore volumes, the first summary time whose producing WOR exceeds
    `breakthrough_wor`, the peak calculated bottom-hole pressure of an injector over the well
    reports, the peak KFAC = 10^(PHIRED x PERMFAC) over the porosity-reduction maps, the
    cumulative gas, and the material balances (%) of the last summary block and their largest
    magnitudes. A quantity the run did not print is NaN."""
    rows = run.summary
    col = {name: i for i, name in enumerate(
        ["N", "TIME", "PAVG", "QO", "CUMO", "QG", "CUMG", "REC", "QW", "CUMW", "WOR", "PV",
         "QWI"])}
    out = dict.fromkeys(outcome_names(recovery_pv), float("nan"))
    if rows:
        out["final_recovery"] = _num(rows[-1][col["REC"]])
        out["cum_gas_mscf"] = _num(rows[-1][col["CUMG"]])
        pv = np.array([_num(r[col["PV"]]) for r in rows])
        rec = np.array([_num(r[col["REC"]]) for r in rows])
        for x in recovery_pv:
            # Linear between summary lines, from (0, 0); beyond the last line it is unknown.
            xs, ys = np.concatenate(([0.0], pv)), np.concatenate(([0.0], rec))
            ok = ~np.isnan(xs) & ~np.isnan(ys)
            if ok.any() and x <= xs[ok].max() and np.all(np.diff(xs[ok]) >= 0):
                out[f"recovery_at_{x:g}_pv"] = float(np.interp(x, xs[ok], ys[ok]))
        for r in rows:
            wor = r[col["WOR"]]
            if wor is not None and wor > breakthrough_wor:
                out["breakthrough_time"] = float(r[col["TIME"]])
                break
    injectors = set()
    for period in run.deck["periods"]:
        for w in period["wells"] or []:
            # The kind quelm gives the type code; null for a code it does not know.
            if w["kind"] is not None and w["kind"]["service"] != "producer":
                injectors.add(w["WELLID"])
    bhfp = [row[4] for rep in run.report.wells for row in rep["rows"]
            if row[0] in injectors and row[4] is not None]
    if bhfp:
        out["peak_injector_pressure"] = float(max(bhfp))
    micro = run.deck.get("microbial")
    phired = [v for e in run.report.entries if "PHIRED" in e.maps
              for layer in e.maps["PHIRED"] for row in layer for v in row if v is not None]
    if micro and phired:
        out["peak_kfac"] = float(10.0 ** (max(phired) * micro["PERMFAC"]))
    blocks = [e.values for e in run.report.entries if e.values is not None]
    if blocks:
        out["cum_gas_mscf"] = _num(blocks[-1][27])  # E10.4 of the block, finer than the table
    for n, phase in enumerate(("oil", "gas", "water")):
        series = [_num(b[21 + n]) for b in blocks]
        if series:
            out[f"{phase}_balance"] = series[-1]
            out[f"max_abs_{phase}_balance"] = float(np.nanmax(np.abs(series)))
    return out


# What each outcome is, and its unit, for figure axes and tables.
OUTCOME_LABELS = {
    "final_recovery": ("final oil recovery", "fraction of the oil in place"),
    "breakthrough_time": ("water breakthrough time", "days"),
    "peak_injector_pressure": ("peak injector bottom-hole pressure", "psia"),
    "peak_kfac": ("peak permeability reduction factor KFAC", "-"),
    "cum_gas_mscf": ("cumulative gas production", "MSCF"),
    "oil_balance": ("final oil material balance", "%"),
    "gas_balance": ("final gas material balance", "%"),
    "water_balance": ("final water material balance", "%"),
    "max_abs_oil_balance": ("largest oil material balance magnitude", "%"),
    "max_abs_gas_balance": ("largest gas material balance magnitude", "%"),
    "max_abs_water_balance": ("largest water material balance magnitude", "%"),
}
RECOVERY_AT = re.compile(r"recovery_at_(.+)_pv")

# Units of the deck values a study commonly varies, by the value's name in "positions"; a
# parameter's own `unit` in the study file takes precedence.
DECK_UNITS = {
    "KX": "md", "KY": "md", "KZ": "md", "PHI": "fraction", "DX": "ft", "DY": "ft", "DZ": "ft",
    "P": "psia", "PBUB": "psia", "SO": "fraction", "SW": "fraction", "SG": "fraction",
    "KCLOG": "1/day", "KDECLOG": "1/day", "DECLEXP": "-", "PHITHR": "fraction",
    "PERMFAC": "-", "CINJ": "mg/ml", "DTMIN": "days", "DTMAX": "days",
}


def outcome_unit(name):
    if RECOVERY_AT.fullmatch(name):
        return "fraction of the oil in place"
    return OUTCOME_LABELS.get(name, (name, ""))[1]


def outcome_label(name):
    """Axis text of an outcome: what it is and its unit."""
    m = RECOVERY_AT.fullmatch(name)
    what = f"oil recovery at {m.group(1)} PV injected" if m else OUTCOME_LABELS.get(
        name, (name.replace("_", " "), ""))[0]
    unit = outcome_unit(name)
    return f"{what} ({unit})" if unit else what


def parameter_unit(parameter):
    if parameter.unit:
        return parameter.unit
    last = re.sub(r"\[\d+\]", "", parameter.keys[0].rsplit(".", 1)[-1])
    return DECK_UNITS.get(last, "")


def parameter_label(parameter):
    unit = parameter_unit(parameter)
    return f"{parameter.name} ({unit})" if unit else parameter.name
