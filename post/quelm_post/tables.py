"""CSV tables of a run: summary table, summary-block series, well reports, array maps."""

import csv
import os

from .run import BLOCK_COLUMNS, MAP_BY_NAME, SUMMARY_COLUMNS, WELL_COLUMNS


def _cell(v):
    # A field printed as asterisks (overflow) has no value: an empty cell.
    if v is None:
        return ""
    if isinstance(v, float):
        return repr(v)
    return str(v)


def _write(path, header, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        for r in rows:
            w.writerow([_cell(v) for v in r])
    return path


def write_tables(run, out_dir):
    """Writes the CSV files into `out_dir`; returns their paths."""
    os.makedirs(out_dir, exist_ok=True)
    written = [_write(os.path.join(out_dir, "summary_table.csv"), SUMMARY_COLUMNS, run.summary)]

    blocks = [e for e in run.report.entries if e.values is not None]
    written.append(_write(os.path.join(out_dir, "summary_blocks.csv"),
                          ["REPORT LINE"] + BLOCK_COLUMNS,
                          [[e.line] + e.values for e in blocks]))

    if run.report.wells:
        rows = []
        for n, w in enumerate(run.report.wells, start=1):
            for r in w["rows"]:
                rows.append([n, w["time"]] + r)
        written.append(_write(os.path.join(out_dir, "well_report.csv"),
                              ["WELL REPORT", "TIME (DAY)"] + WELL_COLUMNS, rows))

    rows = []
    for n, e in enumerate(run.report.entries):
        for name, layers in e.maps.items():
            for k, layer in enumerate(layers, start=1):
                for j, row in enumerate(layer, start=1):
                    for i, v in enumerate(row, start=1):
                        rows.append([n, e.time, e.step, i, j, k, name, v])
    written.append(_write(os.path.join(out_dir, "maps.csv"),
                          ["REPORT", "TIME (DAY)", "STEP", "I", "J", "K", "ARRAY", "VALUE"], rows))
    units = [[m.name, m.label, m.unit] for m in MAP_BY_NAME.values()]
    written.append(_write(os.path.join(out_dir, "map_arrays.csv"),
                          ["ARRAY", "QUANTITY", "UNIT"], units))
    return written
