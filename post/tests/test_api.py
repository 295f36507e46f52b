"""quelm_post.load: the DataFrames equal the CSV files the command line writes, numbers are
written once in a round-trip form, and snapshot times follow the due test of the run."""

import csv
import math
import subprocess

import numpy as np
import pandas as pd
import pytest

from quelm_post.api import _snapshot_times
from quelm_post.numbers import format_number

from conftest import EXAMPLES, ROOT

FRAMES = {"summary_table.csv": "summary", "summary_blocks.csv": "blocks",
          "well_report.csv": "wells", "maps.csv": "maps", "map_arrays.csv": "map_arrays",
          "snapshot_times.csv": "snapshot_times", "snapshots.csv": "snapshots"}


@pytest.mark.parametrize("name", EXAMPLES)
def test_frames_equal_the_csv_files_of_the_command_line(loaded, name, tmp_path):
    run = loaded[name]
    p = subprocess.run([f"{ROOT}/post/quelm-results", "tables", run.dir, "-o", str(tmp_path)],
                       capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    written = {path.rsplit("/", 1)[1] for path in p.stdout.split()}
    assert written == {f for f, attr in FRAMES.items() if not getattr(run, attr).empty}
    for file in written:
        frame = getattr(run, FRAMES[file])
        with open(tmp_path / file, newline="") as f:
            rows = list(csv.reader(f))
        assert rows[0] == list(frame.columns), file
        assert len(rows) - 1 == len(frame) > 0, file
        for c, column in enumerate(frame.columns):
            values = frame[column].tolist()
            cells = [r[c] for r in rows[1:]]
            if frame[column].dtype == object:
                assert cells == values, (file, column)
                continue
            integer = str(frame[column].dtype) == "Int64"
            for v, cell in zip(values, cells):
                if v is pd.NA or (not integer and math.isnan(v)):
                    assert cell == "", (file, column)
                elif integer:
                    assert cell == str(int(v)), (file, column)
                else:
                    # The shortest text that reads back as the same double.
                    assert float(cell) == v and cell == repr(float(cell)), (file, column, cell)


def test_api_views_of_one_run(loaded):
    run = loaded["gascap"]
    assert run.deck["grid"]["NZ"] == 2 and run.shape == (12, 1, 2)
    # Integer columns stay integers, units stay in the column names.
    assert str(run.summary["N"].dtype) == "Int64" and "AVE PRES. (PSI)" in run.summary
    so = run.array("SO")  # the last report with an oil-saturation map
    last = run.maps[(run.maps["ARRAY"] == "SO")]["REPORT"].max()
    want = run.maps[(run.maps["ARRAY"] == "SO") & (run.maps["REPORT"] == last)]
    assert so.shape == (2, 1, 12)
    assert so[1, 0, 11] == want[(want["K"] == 2) & (want["I"] == 12)]["VALUE"].item()
    assert list(run.layer_depths()[:, 0]) == [5780.0, 5805.0, 5840.0]
    assert run.final_balances()["STEP"] == run.blocks["STEP"].iloc[-1]
    with pytest.raises(KeyError, match="no CNUT map"):
        run.array("CNUT")
    with pytest.raises(KeyError, match="no snapshot 1"):
        run.snapshot(1)


@pytest.mark.parametrize("value,text", [
    (3, "3"), (np.int64(-7), "-7"), (0.1 + 0.2, "0.30000000000000004"), (2800.0, "2800.0"),
    (np.float32(0.1), "0.10000000149011612"), (1e-05, "1e-05"), (None, ""), (math.nan, ""),
    (math.inf, "inf"),
])
def test_format_number(value, text):
    assert format_number(value) == text
    if text not in ("", "inf"):
        assert float(text) == float(value)


def _steps(pairs):
    return pd.DataFrame({"N": pd.array([n for n, _ in pairs], dtype="Int64"),
                         "TIME (DAY)": [t for _, t in pairs]})


NO_BLOCKS = pd.DataFrame({"STEP": pd.array([], dtype="Int64"), "TIME (DAY)": []})


@pytest.mark.parametrize("steps,dtmax,count,want", [
    # Every step known: exact times, and a long step that passes two due times writes one
    # file, the next step the other.
    ([(1, 5.0), (2, 25.0), (3, 27.0), (4, 40.0)], 20.0, 3,
     [(25.0, 2, 25.0), (27.0, 3, 27.0), (40.0, 4, 40.0)]),
    # Steps missing, none longer than the interval: between the due time and the first
    # printed step at or after it; a step printed at the due time itself is that time.
    ([(3, 9.0), (5, 12.5), (9, 20.0)], 2.0, 2, [(None, None, 12.0), (20.0, None, 20.0)]),
    # Steps missing and longer than the interval: only the due time is known.
    ([(3, 9.0), (5, 12.5)], 15.0, 1, [(None, None, None)]),
])
def test_snapshot_times(steps, dtmax, count, want):
    deck = {"snapshots": {"prefix": "AB", "interval": 10.0}, "periods": [{"DTMAX": dtmax}]}
    rows = _snapshot_times(deck, _steps(steps), NO_BLOCKS, count)
    got = [(r[3], r[4], None if math.isnan(r[5]) else r[5]) for r in rows]
    assert got == want
    assert [r[1] for r in rows] == [f"ABSO{n:02d}.DAT" for n in range(1, count + 1)]
    assert all(r[1] in r[6] for r in rows)  # the label names the file
