"""Units of the deck values, by their key in the positions of `quelm --check --json` (the keys a
study addresses, such as "rock.KX" or "periods[2].wells[0].CINJ[1]"). The deck holds field
units throughout: "-" marks a dimensionless number (a ratio, a factor, a code or a count), ""
a value without a unit (a text)."""

import re

_SECTION_UNITS = {
    "grid": {"DX": "ft", "DY": "ft", "DZ": "ft", "ELTOP": "ft"},
    "rock": {"PHI": "fraction", "KX": "md", "KY": "md", "KZ": "md"},
    # Reservoir ft3 per day per psi for a fluid of 1 cp.
    "transmissibility": {"TX": "ft3-cp/day-psi", "TY": "ft3-cp/day-psi",
                         "TZ": "ft3-cp/day-psi"},
    "initial": {"P": "psia", "PBUB": "psia", "SO": "fraction", "SW": "fraction",
                "SG": "fraction", "pressure_at_the_water_oil_contact": "psia",
                "pressure_at_the_gas_oil_contact": "psia",
                "depth_of_the_water_oil_contact": "ft", "depth_of_the_gas_oil_contact": "ft"},
    "tables": {"PBINIT": "psia", "MUOSLP": "cp/psi", "BOSLP": "1/psi",
               "RSOSLP": "SCF/STB/psi", "PTABMAX": "psia", "RHOO": "lb/ft3",
               "RHOW": "lb/ft3", "RHOG": "lb/ft3", "spare_density": "lb/ft3"},
    "tables.oil": {"P": "psia", "MUO": "cp", "BO": "RB/STB", "RSO": "SCF/STB"},
    "tables.water": {"P": "psia", "MUW": "cp", "BW": "RB/STB", "RSW": "SCF/STB"},
    "tables.gas": {"P": "psia", "MUG": "cp", "BG": "ft3/SCF", "CR": "1/psi"},
    "tables.rockfluid": {"SAT": "fraction", "KRO": "fraction", "KRW": "fraction",
                         "KRG": "fraction", "PCOW": "psi", "PCGO": "psi"},
    "microbial": {"RHOMIC": "lb/ft3", "GASNUT": "ft3/lb", "KCLOG": "1/day",
                  "KDECLOG": "1/day", "PHITHR": "fraction", "KDECAY": "1/day",
                  "KHALF": "mg/ml", "MUMAX": "1/day", "CHEMO": "ft2/day", "ALPHAL": "ft",
                  "ALPHAT": "ft", "TUMBLE": "ft2/day", "DISPN": "ft2/day", "DISPM": "ft2/day"},
    "run_control": {"TIMEMAX": "days", "WORLIM": "STB/STB", "GORLIM": "SCF/STB",
                    "PAVGMIN": "psia", "PAVGMAX": "psia", "TOL": "psi", "DSMAX": "fraction",
                    "DPMAX": "psi", "DTSUM": "days"},
    "snapshots": {"interval": "days", "prefix": ""},
    "names": {"report": "", "summary": ""},
    "periods": {"DELT0": "days", "DTMIN": "days", "DTMAX": "days"},
    "periods.wells": {"WELLID": "", "QOSP": "STB/D", "QWSP": "STB/D", "QGSP": "MCF/D",
                      "QTSP": "RB/D", "RW": "ft", "SKIN": "-", "BHFP": "psia",
                      "CINJ": "mg/ml"},
}
# The new value of a node modification: "rock.the_new_KX_value" has the unit of KX.
_NEW_VALUE = re.compile(r"the_new_(\w+)_value")


def deck_value_unit(key):
    """The unit of the deck value `key`; "-" for the integers, codes, switches, counts and
    factors without a unit."""
    bare = re.sub(r"\[\d+\]", "", key)
    section, _, name = bare.rpartition(".")
    m = _NEW_VALUE.fullmatch(name)
    if m:
        name = m.group(1)
    return _SECTION_UNITS.get(section, {}).get(name, "-")


def study_units(columns, parameters, given, outcomes, outcome_unit):
    """{column: unit} of every column of a study table: a parameter's unit from the study file
    (`given`), else its deck value's (`parameters` {name: deck keys}); an outcome's from
    `outcome_unit`; "" for the other columns (texts, the exit status)."""
    units = {}
    for c in columns:
        if c in parameters:
            units[c] = given.get(c) or deck_value_unit(parameters[c][0])
        else:
            units[c] = outcome_unit(c) if c in outcomes else ""
    return units
