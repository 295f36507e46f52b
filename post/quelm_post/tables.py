"""CSV tables of a run: summary table, summary-block series, well reports, array maps and
oil-saturation snapshots, each number in the one written form of `format_number`."""

import csv
import os

import pandas as pd

from .numbers import format_number


def _cell(v):
    # A field printed as asterisks (overflow) has no value: an empty cell.
    if v is None or v is pd.NA:
        return ""
    if isinstance(v, str):
        return v
    return format_number(v)


def write_frame(frame, path):
    """Writes one DataFrame as CSV, its column names as the header."""
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(list(frame.columns))
        columns = [frame[c].tolist() for c in frame.columns]
        for row in zip(*columns):
            w.writerow([_cell(v) for v in row])
    return path


def write_tables(run, out_dir):
    """Writes the CSV files of the loaded run `run` into `out_dir`; returns their paths."""
    os.makedirs(out_dir, exist_ok=True)
    j = lambda name: os.path.join(out_dir, name)  # noqa: E731
    written = [write_frame(run.summary, j("summary_table.csv")),
               write_frame(run.blocks, j("summary_blocks.csv"))]
    if not run.wells.empty:
        written.append(write_frame(run.wells, j("well_report.csv")))
    written.append(write_frame(run.maps, j("maps.csv")))
    written.append(write_frame(run.map_arrays, j("map_arrays.csv")))
    if not run.snapshots.empty:
        written.append(write_frame(run.snapshot_times, j("snapshot_times.csv")))
        written.append(write_frame(run.snapshots, j("snapshots.csv")))
    return written
