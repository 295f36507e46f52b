"""The toolkit on a double-precision run: the laboratory core example, whose records have the
same layout as a single-precision run's, gives its tables and figures."""

import csv
import os
import shutil
import subprocess

from quelm_post.records import read_lines
from quelm_post import load
from quelm_post.tables import write_tables
from quelm_post.plots import write_plots

from conftest import ROOT


def test_a_double_precision_run_reads_like_any_other(quelm, tmp_path):
    example = os.path.join(ROOT, "examples", "microbial_core_double")
    with open(os.path.join(example, "options")) as f:
        options = f.read().split()
    assert options == ["--precision", "double"]
    run_dir = tmp_path / "run"
    run_dir.mkdir()
    shutil.copy(os.path.join(example, "BE3.DAT"), run_dir)
    p = subprocess.run([quelm] + options, cwd=run_dir, capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    assert p.stderr == ""  # double precision resolves the core: no warning
    run = load(str(run_dir))
    write_tables(run, str(tmp_path / "tables"))
    with open(tmp_path / "tables" / "summary_table.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    printed = read_lines(run.summary_path)[9:]
    assert len(rows) == len(printed) > 10
    assert [float(v) for v in rows[-1].values()] == [float(t) for t in printed[-1].split()]
    figures = [os.path.basename(path) for path, _ in write_plots(run, str(tmp_path / "plot"))]
    assert {"profiles.png", "microbial.png", "snapshots.png"} <= set(figures)

    # The same deck in single precision says on its first step that it cannot be trusted.
    single = tmp_path / "single"
    single.mkdir()
    shutil.copy(os.path.join(example, "BE3.DAT"), single)
    p = subprocess.run([quelm], cwd=single, capture_output=True, text=True)
    assert p.stderr.startswith("quelm: warning: step 1: pressure differences between "
                               "neighbouring blocks"), p.stderr
    assert p.stderr.splitlines()[0].endswith("run with --precision double")
