"""quelm-study: values changed in place, the designs, failures recorded, resuming a study."""

import csv
import json
import os
import shutil
import subprocess

import numpy as np
import pytest

from conftest import ROOT
from quelm_post import study as st

COREFLOOD = os.path.join(ROOT, "examples", "microbial_coreflood", "BE3.DAT")


def check_json(folder, quelm):
    p = subprocess.run([quelm, "--check", "--json"], cwd=folder, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    return json.loads(p.stdout)


@pytest.fixture(scope="module")
def base(quelm, tmp_path_factory):
    d = tmp_path_factory.mktemp("base")
    shutil.copy(COREFLOOD, d)
    with open(d / "BE3.DAT", newline="", encoding="latin-1") as f:
        text = f.read()
    return text, {k: tuple(v) for k, v in check_json(d, quelm)["positions"].items()}


def write_study(folder, body, deck=COREFLOOD):
    path = folder / "s.toml"
    path.write_text(f'[study]\ndeck = "{deck}"\nfolder = "runs"\n' + body)
    return path


def test_values_changed_in_place_read_back_and_keep_the_layout(base, quelm, tmp_path):
    text, pos = base
    changes = {"microbial.KCLOG": 0.75, "periods[1].wells[0].CINJ[0]": 12.5, "rock.KX": 321.5,
               "tables.oil[3].BO": 1.0512, "microbial.PHITHR": 2.5e-4, "run_control.MITR": 150,
               "initial.P[24]": 1955.5}
    new = st.change_values(text, pos, changes)
    (tmp_path / "BE3.DAT").write_text(new, newline="", encoding="latin-1")
    deck = check_json(tmp_path, quelm)
    f32 = np.float32  # the deck holds single-precision reals, printed with 9 digits
    assert f32(deck["microbial"]["KCLOG"]) == f32(0.75)
    assert f32(deck["microbial"]["PHITHR"]) == f32(2.5e-4)
    assert deck["periods"][1]["wells"][0]["CINJ"][0] == 12.5
    assert deck["rock"]["KX"] == [[[321.5] * 25]]
    assert f32(deck["tables"]["oil"]["BO"][3]) == f32(1.0512)
    assert deck["run_control"]["MITR"] == 150
    assert f32(deck["initial"]["P"][0][0][24]) == f32(1955.5)
    # Same lines and line ends; on a changed line only the value's own field differs, and
    # every value still ends in its last column.
    old_lines, new_lines = st.deck_lines(text), st.deck_lines(new)
    assert len(old_lines) == len(new_lines)
    changed = {pos[k][0] for k in changes}
    for n, (a, b) in enumerate(zip(old_lines, new_lines), start=1):
        if n not in changed:
            assert a == b
        else:
            assert len(a) == len(b) and a.endswith("\n") == b.endswith("\n")
    # PHITHR keeps the exponent form the deck wrote it in (5.0E-4).
    assert new_lines[pos["microbial.KCLOG"][0] - 1] == "    0.75    0.02     1.2  2.5E-4    40.0\n"
    after = deck["positions"]
    assert list(after) == list(pos)
    assert all(after[k][0] == v[0] and after[k][2] == v[2] for k, v in pos.items())


@pytest.mark.parametrize("changes, message", [
    ({"microbial.KCLOG": 1.23456789e-7}, "does not fit the 8-column field"),
    ({"run_control.MITR": 2.5}, "integer field"),
    ({"switches.KMIC": 12345678}, "does not fit"),
    ({"microbial.NOSUCH": 1.0}, 'no value "microbial.NOSUCH"'),
    ({"names.report": 1.0}, "not a number"),
    ({"microbial.KCLOG": 1e300}, "beyond the range of the deck's single-precision reals"),
    ({"microbial.KCLOG": 1e-300}, "beyond the range of the deck's single-precision reals"),
])
def test_values_that_cannot_be_written_are_refused(base, changes, message):
    text, pos = base
    with pytest.raises(st.StudyError, match=message):
        st.change_values(text, pos, changes)


@pytest.mark.parametrize("value, width, old, text", [
    (20.0, 8, "40.0", "20.0"),          # a plain real stays plain, never 2e+01
    (20, 8, "40.0", "20.0"),            # a whole value given to a real field stays a real
    (2.5e-4, 8, "0.0005", "0.00025"),
    (2.5e-4, 8, "5.0E-4", "2.5E-4"),    # the deck's exponent form and letter are kept
    (1000.0, 8, "1.0D2", "1.0D3"),
    (1.5e-7, 6, "0.1", "1.5E-7"),       # only the exponent form fits
    (0.125, 4, "0.5", ".125"),          # no leading zero where that alone fits
    (1.0 / 3.0, 12, "0.5", "0.33333333"),  # the digits the single-precision real needs
    (1.23456789e-7, 8, "0.5", None),
])
def test_real_values_keep_the_deck_style(value, width, old, text):
    assert st.number_text(value, width, False, old) == text


def test_a_repeat_is_refused(base):
    text, pos = base
    lines = st.deck_lines(text)
    n = pos["microbial.KDECAY"][0] - 1
    lines[n] = "  2*0.02     0.3\n"
    repeated = {"microbial.KDECAY": (n + 1, 3, 8), "microbial.KHALF": (n + 1, 3, 8)}
    with pytest.raises(st.StudyError, match="repeat"):
        st.change_values("".join(lines), repeated, {"microbial.KHALF": 0.9})


@pytest.mark.parametrize("design, expect", [
    ('kind = "grid"',
     [(0.1, 10.0), (0.1, 20.0), (0.1, 40.0), (1.0, 10.0), (1.0, 20.0), (1.0, 40.0)]),
    # The base case, then each parameter alone; a value equal to the base is not repeated.
    ('kind = "one-at-a-time"', [(0.5, 40.0), (0.1, 40.0), (1.0, 40.0), (0.5, 10.0),
                                (0.5, 20.0)]),
    ('kind = "cases"\nfile = "cases.csv"', [(0.2, 40.0), (0.3, 15.0)]),
])
def test_designs_give_their_cases(tmp_path, design, expect):
    (tmp_path / "cases.csv").write_text("KCLOG,PERMFAC\n0.2,\n0.3,15\n")
    path = write_study(tmp_path, """
[[parameter]]
name = "KCLOG"
key = "microbial.KCLOG"
values = [0.1, 1.0]
[[parameter]]
name = "PERMFAC"
key = "microbial.PERMFAC"
values = [10, 20, 40]
[design]
""" + design)
    cases = st.design_cases(st.Study(path), {"KCLOG": 0.5, "PERMFAC": 40.0})
    assert [c[0] for c in cases] == [f"case-{n:04d}" for n in range(1, len(expect) + 1)]
    assert [(c[1]["KCLOG"], c[1]["PERMFAC"]) for c in cases] == expect


def test_latin_hypercube_one_sample_per_stratum_reproducible_by_seed(tmp_path):
    def cases(seed):
        path = write_study(tmp_path, f"""
[[parameter]]
key = "microbial.KCLOG"
low = 0.1
high = 10.0
scale = "log"
[[parameter]]
key = "microbial.PERMFAC"
low = 10.0
high = 50.0
[design]
kind = "latin-hypercube"
samples = 8
seed = {seed}
""")
        return st.design_cases(st.Study(path), {})
    a, b, c = cases(7), cases(7), cases(8)
    assert a == b and a != c and len(a) == 8
    k = np.log10([v["microbial.KCLOG"] for _, v, _ in a])  # strata of 0.25 decade
    p = np.array([v["microbial.PERMFAC"] for _, v, _ in a])  # strata of 5
    assert sorted(np.floor((k + 1) / 0.25).astype(int)) == list(range(8))
    assert sorted(np.floor((p - 10) / 5).astype(int)) == list(range(8))


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def counting_quelm(tmp_path, quelm):
    """A quelm that logs the folder of every run (not of --check) to runs.log."""
    log = tmp_path / "runs.log"
    wrapper = tmp_path / "quelm-counting"
    wrapper.write_text(f'#!/bin/sh\n[ $# -eq 0 ] && basename "$(dirname "$PWD")" >> {log}\n'
                       f'exec {quelm} "$@"\n')
    wrapper.chmod(0o755)
    return str(wrapper), log


def test_refused_case_is_recorded_and_a_resumed_study_runs_only_the_missing_cases(quelm,
                                                                                  tmp_path):
    path = write_study(tmp_path, """
[[parameter]]
name = "DTMIN"
key = "periods[0].DTMIN"
values = [0.05, 0.0]
[[parameter]]
key = "microbial.KCLOG"
values = [0.2, 0.5, 0.8]
[design]
kind = "grid"
""")
    exe, log = counting_quelm(tmp_path, quelm)
    header, rows = st.run_study(str(path), workers=2, quelm=exe, stream=None)
    folder = tmp_path / "runs"
    table = read_csv(folder / "results.csv")
    assert [r["case"] for r in table] == [f"case-{n:04d}" for n in range(1, 7)]
    assert [r["status"] for r in table] == ["ok"] * 3 + ["refused"] * 3
    assert table[3]["message"].startswith("quelm: BE3.DAT line ")
    assert "expected DTMIN above 0" in table[3]["message"] and table[3]["exit_status"] == "1"
    assert table[3]["final_recovery"] == ""
    run = st.RunRecords(str(folder / "case-0002"))  # the outcome is the run's own last summary line
    assert float(table[1]["final_recovery"]) == run.summary[-1][7]
    assert (folder / "figures" / "final_recovery.png").stat().st_size > 1000
    assert sorted(log.read_text().split()) == [f"case-{n:04d}" for n in range(1, 7)]

    # A study stopped half way: two results missing, one case left with a partial run.
    before = (folder / "results.csv").read_text()
    os.remove(folder / "case-0002" / "result.json")
    os.remove(folder / "case-0004" / "result.json")
    os.remove(folder / "case-0002" / "MCORE.SUM")
    log.write_text("")
    st.run_study(str(path), workers=2, quelm=exe, stream=None)
    assert sorted(log.read_text().split()) == ["case-0002", "case-0004"]
    assert (folder / "results.csv").read_text() == before
    st.run_study(str(path), quelm=exe, stream=None)
    assert sorted(log.read_text().split()) == ["case-0002", "case-0004"]

    # Another design in the same folder is refused rather than mixed with this one.
    path.write_text(path.read_text().replace("0.8]", "0.9]"))
    with pytest.raises(st.StudyError, match="holds another study"):
        st.run_study(str(path), quelm=exe, stream=None)


def test_a_double_precision_study_runs_its_cases_in_double_and_says_so(quelm, tmp_path):
    # The laboratory core needs double precision: run in double, its cases carry no warning
    # that round-off dominates the flow, and every row of the table records the mode.
    core = os.path.join(ROOT, "examples", "microbial_core_double", "BE3.DAT")
    path = tmp_path / "s.toml"
    path.write_text(f'[study]\ndeck = "{core}"\nfolder = "runs"\nprecision = "double"\n'
                    '[[parameter]]\nkey = "microbial.KCLOG"\nvalues = [0.2, 0.5]\n'
                    '[design]\nkind = "grid"\n')
    st.run_study(str(path), workers=2, quelm=quelm, stream=None)
    rows = read_csv(tmp_path / "runs" / "results.csv")
    assert len(rows) == 2
    for row in rows:
        assert row["precision"] == "double" and row["status"] == "ok", row
        assert "single-precision steps" not in row["warnings"]
    with open(tmp_path / "runs" / "study.json") as f:
        assert json.load(f)["precision"] == "double"
