"""quelm-study misused: nonsense in the study file, two studies on one folder, a study stopped
by SIGINT or SIGTERM and resumed, a base deck of another name whose title is not UTF-8."""

import csv
import shutil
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
    (study_text(study="timeout = 1e10"),
     S + "timeout: expected a number of at most 31536000, found 10000000000.0"),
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
    (study_text().replace('kind = "grid"', ""), "quelm-study: s.toml: [design]: kind is missing"),
    (study_text(design='"latin-hypercube"', parameter="low = 0.1\nhigh = 1.0"),
     "quelm-study: s.toml: [design]: samples is missing\n"),
    (study_text(parameter="low = -1e308\nhigh = 1e308"),
     P + "high - low (1e+308 - -1e+308) is beyond the range of a real"),
    # The design's size is known before a value is drawn or a folder made.
    (study_text(design='"latin-hypercube"', parameter="low = 0.1\nhigh = 1.0",
                rest="samples = 100000000000"),
     "quelm-study: s.toml: [design]: 100000000000 cases, more than 10000: give --max-cases N"),
    (study_text(parameter="low = 0.1\nhigh = 1.0\nlevels = 1000\n[[parameter]]\n"
                          'key = "microbial.PERMFAC"\nlow = 10.0\nhigh = 50.0\nlevels = 1000'),
     "quelm-study: s.toml: [design]: 1000000 cases, more than 10000"),
    # One deck value set by two parameters: the table would show two values, the deck one.
    (study_text(parameter='values = [0.2]\n[[parameter]]\nname = "K2"\nkey = "microbial.KCLOG"\n'
                          "values = [0.5]"),
     'quelm-study: s.toml: parameters "KCLOG" and "K2" both set microbial.KCLOG'),
    (study_text(parameter='keys = ["rock.KX", "rock.KX"]').replace('key = "microbial.KCLOG"\n', ""),
     'quelm-study: s.toml: parameter "KCLOG" names rock.KX twice'),
    (study_text() + "# caf\xe9\n",  # Latin-1
     "quelm-study: s.toml line 11: byte 0xe9 at column 6 is not UTF-8 text"),
    (study_text(rest="[outcomes]\nrecovery_at_pv = [-0.1]"),
     "quelm-study: s.toml: [outcomes]: recovery_at_pv[0]: expected a number above 0, found -0.1"),
    (study_text(deck="nowhere.dat"), S + 'deck "nowhere.dat": no such file'),
    ("study = 5\n", "quelm-study: s.toml: [study] must be a table, found study = 5"),
    (study_text().replace("[[parameter]]\n", "").replace('name = "KCLOG"\nkey = "microbial.KCLOG"\nvalues = [0.2, 0.5]\n', ""),
     "quelm-study: s.toml: no [[parameter]] to vary"),
])
def test_nonsense_in_the_study_file_is_refused_before_anything_runs(quelm, tmp_path, monkeypatch,
                                                                   capsys, text, message):
    (tmp_path / "s.toml").write_bytes(text.encode("latin-1"))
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
    # More cases than the pool queues, so that some still wait when the study is stopped.
    values = ", ".join(f"{0.1 * n:.1f}" for n in range(1, 13))
    (tmp_path / "s.toml").write_text(study_text(parameter=f"values = [{values}]"))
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
    assert [r["case"] for r in table] == [f"case-{n:04d}" for n in range(1, 13)]
    assert {r["status"] for r in table} == {"ok"}
    assert (runs / "case-0001" / "result.json").stat().st_mtime_ns == before


class _TermInFinaliser:
    """Takes SIGTERM while the garbage collector finalises it, where Python cannot pass the
    handler's exception on (it only reports it)."""

    def __del__(self):
        signal.raise_signal(signal.SIGTERM)
        for _ in range(100):
            pass


def test_a_stop_signal_taken_inside_a_finaliser_still_stops_the_study(quelm, tmp_path,
                                                                      monkeypatch, capsys):
    values = ", ".join(f"{0.1 * n:.1f}" for n in range(1, 5))
    (tmp_path / "s.toml").write_text(study_text(parameter=f"values = [{values}]"))
    monkeypatch.chdir(tmp_path)
    case = st.execution.Progress.case

    def case_then_finalise(self, *a):
        case(self, *a)
        _TermInFinaliser()
    monkeypatch.setattr(st.execution.Progress, "case", case_then_finalise)
    assert st.main(["s.toml", "--quelm", quelm, "--no-plots", "--workers", "1"]) == 143
    err = capsys.readouterr().err
    assert "stopped by SIGTERM" in err and "Traceback" not in err and "ignored" not in err
    assert len(read_table(tmp_path / "runs" / "results.csv")) < 4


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


def faulty_quelm(tmp_path, quelm):
    """A quelm that logs the case of every run; while the file `faults` exists, the run of
    case-0002 is killed by SIGKILL (as the out-of-memory killer ends a process) and that of
    case-0003 crashes with SIGSEGV after two lines on stderr."""
    log, faults = tmp_path / "runs.log", tmp_path / "faults"
    exe = tmp_path / "quelm-faulty"
    exe.write_text(
        f'#!/bin/sh\n[ "$1" = --check ] && exec {quelm} "$@"\n'
        f'case=$(basename "$(dirname "$PWD")")\necho $case >> {log}\n'
        f'[ -e {faults} ] && case $case in\n'
        "  case-0002) kill -KILL $$;;\n"
        '  case-0003) echo "quelm: step 40, day 3.25" >&2; echo "in the pressure solve" >&2\n'
        "             kill -SEGV $$;;\n"
        "esac\n"
        f'exec {quelm} "$@"\n')
    exe.chmod(0o755)
    faults.write_text("")
    return str(exe), log, faults


def test_killed_and_crashed_cases_are_failed_counted_and_run_again_only_when_asked(
        quelm, tmp_path, monkeypatch, capsys):
    (tmp_path / "s.toml").write_text(study_text(parameter="values = [0.2, 0.5, 0.8, 1.1]"))
    monkeypatch.chdir(tmp_path)
    exe, log, faults = faulty_quelm(tmp_path, quelm)
    assert st.main(["s.toml", "--quelm", exe, "--no-plots", "--workers", "2"]) == 1
    out, err = capsys.readouterr()
    table = read_table(tmp_path / "runs" / "results.csv")
    assert [(r["case"], r["status"], r["exit_status"], r["message"]) for r in table] == [
        ("case-0001", "ok", "0", ""),
        ("case-0002", "failed", "-9", "killed by SIGKILL"),
        ("case-0003", "failed", "-11",
         "killed by SIGSEGV: quelm: step 40, day 3.25 | in the pressure solve"),
        ("case-0004", "ok", "0", "")]
    assert out.startswith("4 cases, 2 not ok (2 failed); table ")
    # stderr is not a terminal here: a plain line per case, and a line naming each failure.
    assert "\r" not in err and err.count(" cases done, ") == 5
    assert "4/4 cases done, 2 failed, 0 remaining\n" in err
    assert "case-0002 failed: killed by SIGKILL\n" in err
    # A resume keeps the failed cases (and its exit status says so); --retry-failed runs them
    # again, and only them.
    log.write_text("")
    assert st.main(["s.toml", "--quelm", exe, "--no-plots"]) == 1
    assert log.read_text() == "" and read_table(tmp_path / "runs" / "results.csv") == table
    faults.unlink()
    assert st.main(["s.toml", "--quelm", exe, "--no-plots", "--retry-failed"]) == 0
    assert sorted(log.read_text().split()) == ["case-0002", "case-0003"]
    table = read_table(tmp_path / "runs" / "results.csv")
    assert [r["status"] for r in table] == ["ok"] * 4


def test_a_case_whose_read_back_is_killed_is_unreadable_and_runs_again_when_asked(
        quelm, tmp_path, monkeypatch, capsys):
    # The check that reads a finished run back, killed by a signal, writes nothing on stderr:
    # the case is recorded with the signal's name, not lost to a traceback of the study.
    (tmp_path / "s.toml").write_text(study_text())
    monkeypatch.chdir(tmp_path)
    faults = tmp_path / "faults"
    exe = tmp_path / "quelm-faulty"
    exe.write_text(f'#!/bin/sh\n[ "$1" = --check ] && [ -e OTNAM.TXT ] && [ -e {faults} ] && '
                   f'[ "$(basename "$PWD")" = case-0002 ] && kill -KILL $$\nexec {quelm} "$@"\n')
    exe.chmod(0o755)
    faults.write_text("")
    assert st.main(["s.toml", "--quelm", str(exe), "--no-plots"]) == 1
    out, err = capsys.readouterr()
    assert "Traceback" not in err and out.startswith("2 cases, 1 not ok (1 unreadable)")
    table = read_table(tmp_path / "runs" / "results.csv")
    assert [(r["status"], r["exit_status"], r["message"]) for r in table] == [
        ("ok", "0", ""), ("unreadable", "0", "quelm --check --json killed by SIGKILL")]
    faults.unlink()
    assert st.main(["s.toml", "--quelm", str(exe), "--no-plots", "--retry-failed"]) == 0
    assert [r["status"] for r in read_table(tmp_path / "runs" / "results.csv")] == ["ok"] * 2


@pytest.mark.parametrize("edit, message", [
    ("deck", "the base deck {dir}/core.dat has changed since the study began (2 finished cases "
             "ran its earlier content)"),
    ("cases", "the cases file {dir}/cases.csv has changed since the study began (2 finished "
              "cases ran its earlier content)"),
    ("precision", "it ran in single precision, not double"),
    ("moved", None),  # the same content under another name: the same study
])
def test_a_resume_after_an_edit_of_its_files_is_refused_unless_a_new_study_is_asked(
        quelm, tmp_path, monkeypatch, capsys, edit, message):
    shutil.copy(COREFLOOD, tmp_path / "core.dat")
    (tmp_path / "cases.csv").write_text("KCLOG\n0.2\n0.5\n")
    study = study_text(deck="core.dat", design='"cases"\nfile = "cases.csv"')
    (tmp_path / "s.toml").write_text(study)
    monkeypatch.chdir(tmp_path)
    exe, log, faults = faulty_quelm(tmp_path, quelm)
    faults.unlink()
    assert st.main(["s.toml", "--quelm", exe, "--no-plots"]) == 0
    (tmp_path / "runs" / "notes.txt").write_text("mine\n")
    table = (tmp_path / "runs" / "results.csv").read_text()
    log.write_text("")
    if edit == "deck":
        with open(tmp_path / "core.dat", "a") as f:
            f.write("\n")
    elif edit == "cases":
        (tmp_path / "cases.csv").write_text("KCLOG\n0.20\n0.5\n")  # the same values
    elif edit == "precision":
        (tmp_path / "s.toml").write_text(study.replace("\n\n", '\nprecision = "double"\n', 1))
    else:
        os.rename(tmp_path / "core.dat", tmp_path / "moved.dat")
        (tmp_path / "s.toml").write_text(study.replace("core.dat", "moved.dat"))
    capsys.readouterr()
    code = st.main(["s.toml", "--quelm", exe, "--no-plots"])
    err = capsys.readouterr().err
    assert (tmp_path / "runs" / "results.csv").read_text() == table
    if message is None:
        assert code == 0 and log.read_text() == ""
        return
    assert code == 1 and log.read_text() == ""
    assert err == (f"quelm-study: {tmp_path}/runs holds another study: "
                   f"{message.format(dir=tmp_path)}: give --new-study to remove its cases and "
                   "start afresh in this folder, or give another folder\n")
    assert st.main(["s.toml", "--quelm", exe, "--no-plots", "--new-study"]) == 0
    assert sorted(log.read_text().split()) == ["case-0001", "case-0002"]
    assert (tmp_path / "runs" / "notes.txt").read_text() == "mine\n"


@pytest.mark.parametrize("cases, message", [
    (b"", "c.csv: no cases: the file is empty"),
    (b"KCLOG\n", "c.csv: no cases: the file has its header line but no case"),
    (b"KCLOG\n0.3\n\n0.4,5\n", "c.csv line 4: 2 values for 1 column"),
    (b"KCLOG\n0.3\n\xff\n", "c.csv line 3: byte 0xff at column 1 is not UTF-8 text"),
    (b"KCLOG,KX\n0.3,1\n", 'c.csv line 1: column "KX" names no parameter (parameters: KCLOG)'),
    (b"KCLOG,KCLOG\n0.3,1\n", 'c.csv line 1: column "KCLOG" is given twice'),
    (b"KCLOG,\n0.3,\n", "c.csv line 1: column 2 has no name"),
    (b"KCLOG\n0.3\n1e999\n", "c.csv line 3: KCLOG = '1e999' is not a finite number"),
    (b"KCLOG\n" + b"0.3\n" * 4, "c.csv: more than 3 cases: give --max-cases N"),
])
def test_a_cases_file_that_cannot_be_used_is_refused_with_its_line(quelm, tmp_path, monkeypatch,
                                                                   capsys, cases, message):
    (tmp_path / "s.toml").write_text(study_text(design='"cases"\nfile = "c.csv"'))
    (tmp_path / "c.csv").write_bytes(cases)
    monkeypatch.chdir(tmp_path)
    assert st.main(["s.toml", "--quelm", quelm, "--max-cases", "3"]) == 1
    err = capsys.readouterr().err
    assert err.startswith(f"quelm-study: {tmp_path}/{message}") and err.count("\n") == 1, err
    assert not (tmp_path / "runs").exists()


def test_byte_order_marks_of_the_study_and_cases_files_are_skipped(quelm, tmp_path):
    bom = "\ufeff".encode()
    (tmp_path / "s.toml").write_bytes(bom + study_text(design='"cases"\nfile = "c.csv"').encode())
    (tmp_path / "c.csv").write_bytes(bom + b"KCLOG\n0.3\n")
    st.run_study(str(tmp_path / "s.toml"), quelm=quelm, stream=None, plots=False)
    table = read_table(tmp_path / "runs" / "results.csv")
    assert [(r["KCLOG"], r["status"]) for r in table] == [("0.3", "ok")]


@pytest.mark.parametrize("obstacle, message", [
    ("folder", "{dir}/plain/runs: cannot create the study folder: Not a directory"),
    ("table", "{dir}/runs/results.csv: cannot write: Is a directory"),
])
def test_a_path_that_cannot_be_written_is_named_with_what_was_being_done(
        quelm, tmp_path, monkeypatch, capsys, obstacle, message):
    (tmp_path / "s.toml").write_text(study_text(parameter="values = [0.2]"))
    (tmp_path / "plain").write_text("")
    (tmp_path / "runs" / "results.csv").mkdir(parents=True)
    monkeypatch.chdir(tmp_path)
    folder = ["--folder", "plain/runs"] if obstacle == "folder" else []
    assert st.main(["s.toml", "--quelm", quelm, "--no-plots"] + folder) == 1
    assert capsys.readouterr().err.endswith(f"quelm-study: {message.format(dir=tmp_path)}\n")


def test_two_parameters_on_one_field_of_the_deck_are_refused_by_name(quelm, tmp_path, capsys):
    # "2*0.02" gives KDECAY and KHALF from one field: a study varying both would write one.
    with open(COREFLOOD, newline="", encoding="latin-1") as f:
        lines = f.read().split("\n")
    assert lines[95] == "    0.02     0.8     0.3"
    lines[95] = "  2*0.02     0.3"
    (tmp_path / "core.dat").write_text("\n".join(lines), newline="", encoding="latin-1")
    (tmp_path / "s.toml").write_text(
        '[study]\ndeck = "core.dat"\nfolder = "runs"\n'
        '[[parameter]]\nname = "KDECAY"\nkey = "microbial.KDECAY"\nvalues = [0.01]\n'
        '[[parameter]]\nname = "KHALF"\nkey = "microbial.KHALF"\nvalues = [0.5]\n'
        '[design]\nkind = "grid"\n')
    assert st.main([str(tmp_path / "s.toml"), "--quelm", quelm, "--no-plots"]) == 1
    assert capsys.readouterr().err == (
        f'quelm-study: {tmp_path}/s.toml: parameters "KDECAY" (microbial.KDECAY) and "KHALF" '
        "(microbial.KHALF) set one deck value (line 96, columns 3-8): a deck value can follow "
        "one parameter only\n")
    assert os.listdir(tmp_path / "runs") == ["study.lock"]
