"""quelm --check on every whole-run deck: exit 0, or 1 with the first error line of the run;
--check --json gives the deck's values."""

import glob
import json
import os
import shutil
import subprocess

import pytest

from conftest import ROOT

DECKS = sorted(os.path.dirname(p) for p in glob.glob(os.path.join(ROOT, "tests/decks/*/BE3.DAT")))


@pytest.mark.parametrize("deck", DECKS, ids=os.path.basename)
def test_check_agrees_with_the_run(quelm, deck, tmp_path):
    shutil.copy(os.path.join(deck, "BE3.DAT"), tmp_path)
    check = subprocess.run([quelm, "--check"], cwd=tmp_path, capture_output=True, text=True)
    assert os.listdir(tmp_path) == ["BE3.DAT"]  # nothing written
    status_file = os.path.join(deck, "expected", "exit_status")
    run_status = int(open(status_file).read()) if os.path.exists(status_file) else 0
    run_err = os.path.join(deck, "expected", "stderr")
    run_first = open(run_err).read().splitlines()[0] if os.path.exists(run_err) else ""
    if run_status == 0 or not run_first.startswith("quelm: BE3.DAT line "):
        # A run that ends well, or fails in a step: the deck itself reads.
        assert check.returncode == 0, check.stderr
        assert check.stdout.startswith("BE3.DAT: the deck reads through to its end")
    else:
        assert check.returncode == 1
        assert check.stderr.splitlines()[0] == run_first


def test_json_values(quelm, tmp_path):
    shutil.copy(os.path.join(ROOT, "examples", "gascap", "BE3.DAT"), tmp_path)
    p = subprocess.run([quelm, "--check", "--json"], cwd=tmp_path, capture_output=True,
                       text=True)
    assert p.returncode == 0, p.stderr
    d = json.loads(p.stdout)
    g = d["grid"]
    assert (g["NX"], g["NY"], g["NZ"]) == (12, 1, 2)
    assert g["DX"][0][0][:3] == [70, 65, 60] and g["DX"][1][0][-1] == 70
    assert [g["DZ"][k][0][0] for k in range(2)] == [25, 35]
    assert g["ELEV"][1][0][0] - g["ELEV"][0][0][0] == pytest.approx(30)
    assert len(d["transmissibility"]["TX"][0][0]) == 13
    assert d["transmissibility"]["TX"][0][0][0] == 0 and d["transmissibility"]["TX"][0][0][1] > 0
    assert d["switches"] == {"KSNAP": 0, "KZERO": 0, "KRST": 1, "KMIC": 0}
    assert d["microbial"] is None and d["snapshots"] is None
    assert d["periods"] and d["periods"][0]["wells"]
    for w in d["periods"][0]["wells"]:
        assert len(w["BHFP"]) == w["NLAY"] == len(w["PID"])
    # Each table: its row count, then every column (as read, then the slopes) of that length.
    columns = {"rockfluid": ["SAT", "KRO", "KRW", "KRG", "PCOW", "PCGO"],
               "oil": ["P", "MUO", "BO", "RSO", "DBODP", "DRSODP"],
               "water": ["P", "MUW", "BW", "RSW", "DBWDP", "DRSWDP"],
               "gas": ["P", "MUG", "BG", "CR", "DBGDP"]}
    for name, names in columns.items():
        t = d["tables"][name]
        assert list(t) == ["rows"] + names
        assert t["rows"] > 1 and all(len(t[c]) == t["rows"] for c in names)


def test_json_of_the_microbial_deck(quelm, tmp_path):
    shutil.copy(os.path.join(ROOT, "examples", "microbial_coreflood", "BE3.DAT"), tmp_path)
    p = subprocess.run([quelm, "--check", "--json"], cwd=tmp_path, capture_output=True,
                       text=True)
    d = json.loads(p.stdout)
    assert d["microbial"]["DISP"] and len(d["microbial"]["DISP"]) == 3
    slug = [w for per in d["periods"] if per["wells"] for w in per["wells"]
            if w["CINJ"] != [0, 0]]
    assert slug and slug[0]["CINJ"] == [10.0, 0.5]


@pytest.mark.parametrize("codes,kinds", [
    ((3, -2, 1), [("gas injector", "gas injector", "rate", False),
                  ("pressure water injector (explicit)", "water injector", "pressure", False),
                  ("rate producer", "producer", "rate", False)]),
    ((-13, 7, -11), [("pressure gas injector (implicit)", "gas injector", "pressure", True),
                     None,
                     ("pressure producer (implicit)", "producer", "pressure", True)]),
])
def test_json_gives_the_kind_of_each_well(quelm, tmp_path, codes, kinds):
    """The kind of a well is quelm's reading of its type code, null for a code it does not
    know; the toolkit tells injectors from producers by it."""
    deck = os.path.join(ROOT, "tests", "decks", "gascap_flood", "BE3.DAT")
    lines = open(deck).read().split("\n")
    for n, code in zip((126, 129, 132), codes):  # the records IW ... QTSP of the three wells
        fields = lines[n].split()
        fields[4] = str(code)
        lines[n] = "".join(f.rjust(8) for f in fields)
    (tmp_path / "BE3.DAT").write_text("\n".join(lines))
    p = subprocess.run([quelm, "--check", "--json"], cwd=tmp_path, capture_output=True,
                       text=True)
    assert p.returncode == 0, p.stderr
    wells = json.loads(p.stdout)["periods"][0]["wells"]
    assert [w["WTYPE"] for w in wells] == list(codes)
    got = [None if w["kind"] is None else
           (w["kind"]["name"], w["kind"]["service"], w["kind"]["control"], w["kind"]["implicit"])
           for w in wells]
    assert got == kinds
