"""quelm-study misused: nonsense in the study file, two studies on one folder, a study stopped
by SIGINT or SIGTERM and resumed, a base deck of another name whose title is not UTF-8."""

import csv
import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import ROOT
from quelm_post import study as st

COREFLOOD = os.path.join(ROOT, "examples", "microbial_coreflood", "BE3.DAT")
LAUNCHER = os.path.join(ROOT, "post", "quelm-study")


def study_text(deck=COREFLOOD, study="", parameter="values = [0.2, 0.5]", design='"grid"',
               rest=""):
    return (f'[study]\ndeck = "{deck}"\nfolder = "runs"\n{study}\n'
            f'[[parameter]]\nname = "KCLOG"\nkey = "microbial.KCLOG"\n{parameter}\n'
            f"[design]\nkind = {design}\n{rest}")


def read_table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


P = 'quelm-study: s.toml: parameter "KCLOG": '
S = "quelm-study: s.toml: [study]: "


@pytest.mark.parametrize("text, message", [
    (study_text(parameter='values = ["abc"]'), P + 'values[0]: expected a finite number, found "abc"'),
    (study_text(parameter="values = [inf, nan, 1e400]"), P + "values[0]: expected a finite number, found inf"),
    (study_text(parameter="values = [0.2, 1e400]"), P + "values[1]: expected a finite number, found inf"),
    (study_text(parameter="values = []"), P + "values: expected a list of one or more numbers, found []"),
    (study_text(parameter="values = 0.5"), P + "values: expected a list of one or more numbers, found 0.5"),
    (study_text(parameter="values = [true]"), P + "values[0]: expected a finite number, found true"),
    (study_text(study='timeout = "abc"'), S + 'timeout: expected a finite number, found "abc"'),
    (study_text(study="timeout = -5"), S + "timeout: expected a number above 0, found -5"),
    (study_text(study='precision = "quad"'),
     S + 'precision: expected "single" or "double", found "quad"'),
    (study_text(parameter='low = 0.1\nhigh = 1.0\ndigits = "four"'),
     P + 'digits: expected a whole number from 1 to 17, found "four"'),
    (study_text(parameter='low = 0.1\nhigh = "x"'), P + 'high: expected a finite number, found "x"'),
    (study_text(parameter="low = 1.0\nhigh = 0.1"), P + "low (1) must be below high (0.1)"),
    (study_text(parameter="low = 0.1"), P + "give both low and high, or neither"),
    (study_text(parameter="low = 0.0\nhigh = 1.0\nscale = \"log\""), P + "a log scale needs low and high above 0"),
    (study_text(parameter="values = [0.2]\nlevles = 3"), P + 'unknown entry "levles"'),
    (study_text(parameter=""), P + "the design needs low and high"),
    (study_text(design='"latin-hypercube"', parameter="low = 0.1\nhigh = 1.0", rest="samples = 0"),
     "quelm-study: s.toml: [design]: samples: expected a whole number of at least 1, found 0"),
    (study_text(design='"random"'), "quelm-study: s.toml: [design]: kind: expected one of grid"),
    (study_text(rest="[outcomes]\nrecovery_at_pv = [-0.1]"),
     "quelm-study: s.toml: [outcomes]: recovery_at_pv[0]: expected a number above 0, found -0.1"),
    (study_text(deck="nowhere.dat"), S + 'deck "nowhere.dat": no such file'),
    ("study = 5\n", "quelm-study: s.toml: [study] must be a table, found study = 5"),
    (study_text().replace("[[parameter]]\n", "").replace('name = "KCLOG"\nkey = "microbial.KCLOG"\nvalues = [0.2, 0.5]\n', ""),
     "quelm-study: s.toml: no [[parameter]] to vary"),
])
def test_nonsense_in_the_study_file_is_refused_before_anything_runs(quelm, tmp_path, monkeypatch,
                                                                   capsys, text, message):
    (tmp_path / "s.toml").write_text(text)
    monkeypatch.chdir(tmp_path)
    assert st.main(["s.toml", "--quelm", quelm]) == 1
    err = capsys.readouterr().err
    assert err.startswith(message) and err.count("\n") == 1, err
    assert not (tmp_path / "runs").exists()


def test_a_folder_that_is_a_file_is_refused(quelm, tmp_path, monkeypatch, capsys):
    (tmp_path / "s.toml").write_text(study_text())
    (tmp_path / "runs").write_text("notes\n")
    monkeypatch.chdir(tmp_path)
    assert st.main(["s.toml", "--quelm", quelm]) == 1
    assert capsys.readouterr().err == S + 'folder "runs": a file is there, not a folder\n'
    assert (tmp_path / "runs").read_text() == "notes\n"


def test_a_second_study_on_a_locked_folder_is_refused_at_once(quelm, tmp_path, monkeypatch,
                                                              capsys):
    (tmp_path / "s.toml").write_text(study_text())
    monkeypatch.chdir(tmp_path)
    held = st.lock_folder(str(tmp_path / "runs"))  # as a running study holds it
    try:
        start = time.monotonic()
        assert st.main(["s.toml", "--quelm", quelm, "--no-plots"]) == 1
        assert time.monotonic() - start < 2
        err = capsys.readouterr().err
        assert f"another quelm-study (process {os.getpid()}) is running in this folder" in err
        assert os.listdir(tmp_path / "runs") == ["study.lock"]
    finally:
        held.close()
    assert st.main(["s.toml", "--quelm", quelm, "--no-plots"]) == 0
    assert [r["status"] for r in read_table(tmp_path / "runs" / "results.csv")] == ["ok", "ok"]


def session_processes(sid):
    """Pids of the live processes of session `sid` (zombies not counted)."""
    out = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[3]) == sid:
            out.append(int(name))
    return out


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_a_stopped_study_ends_its_runs_keeps_its_finished_cases_and_resumes(quelm, tmp_path,
                                                                           sig):
    # Cases 1 and 2 run quelm; the others hang until they are ended.
    pids = tmp_path / "hanging.log"
    wrapper = tmp_path / "quelm-hanging"
    wrapper.write_text(
        f'#!/bin/sh\n[ $# -ne 0 ] && exec {quelm} "$@"\n'
        f'case "$(basename "$(dirname "$PWD")")" in case-0001|case-0002) exec {quelm};; esac\n'
        f"echo $$ >> {pids}\nexec sleep 60\n")
    wrapper.chmod(0o755)
    (tmp_path / "s.toml").write_text(study_text(parameter="values = [0.2, 0.5, 0.8, 1.1, 1.4]"))
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    p = subprocess.Popen([sys.executable, LAUNCHER, "s.toml", "--workers", "2", "--quelm",
                          str(wrapper), "--no-plots"], cwd=tmp_path, env=env,
                         stderr=subprocess.PIPE, text=True, start_new_session=True)
    runs = tmp_path / "runs"
    try:
        end = time.monotonic() + 60
        while not (pids.exists() and len(pids.read_text().split()) == 2 and
                   len(list(runs.glob("case-*/result.json"))) == 2):
            assert time.monotonic() < end and p.poll() is None, "the study did not reach two hung runs"
            time.sleep(0.05)
        start = time.monotonic()
        p.send_signal(sig)
        code = p.wait(timeout=10)
        took = time.monotonic() - start
        err = p.stderr.read()
    finally:
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGKILL)
    assert code == 128 + sig and took < 3, (code, took, err)
    assert f"stopped by {signal.Signals(sig).name}" in err and "Traceback" not in err
    time.sleep(0.2)
    assert session_processes(p.pid) == []
    assert [r["case"] for r in read_table(runs / "results.csv")] == ["case-0001", "case-0002"]
    assert not (runs / "case-0003" / "result.json").exists()
    # The same command with a quelm that ends runs the rest, and nothing twice.
    before = (runs / "case-0001" / "result.json").stat().st_mtime_ns
    assert st.run_study(str(tmp_path / "s.toml"), workers=2, quelm=quelm, stream=None,
                        plots=False)
    table = read_table(runs / "results.csv")
    assert [r["case"] for r in table] == [f"case-{n:04d}" for n in range(1, 6)]
    assert {r["status"] for r in table} == {"ok"}
    assert (runs / "case-0001" / "result.json").stat().st_mtime_ns == before


def test_a_base_deck_of_any_name_with_a_title_that_is_not_utf8(quelm, tmp_path):
    with open(COREFLOOD, "rb") as f:
        lines = f.read().split(b"\n")
    lines[2] = b"CORE FLOOD AT 60 \xb0C"  # a Latin-1 degree sign
    (tmp_path / "core flood.dat").write_bytes(b"\n".join(lines))
    (tmp_path / "s.toml").write_text(study_text(deck="core flood.dat"))
    header, rows = st.run_study(str(tmp_path / "s.toml"), quelm=quelm, stream=None, plots=False)
    table = read_table(tmp_path / "runs" / "results.csv")
    assert [r["status"] for r in table] == ["ok", "ok"]
    assert float(table[0]["final_recovery"]) > 0
    case = (tmp_path / "runs" / "case-0001" / "BE3.DAT").read_bytes()
    assert case.split(b"\n")[2] == lines[2]
