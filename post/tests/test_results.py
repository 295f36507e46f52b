"""The toolkit on the bundled examples: CSV values equal the printed ones and the API's
DataFrames, figures are real PNGs, the ParaView files load in VTK with the right grid and
values, bad lines are errors."""

import csv
import math
import os
import re
import shutil
import struct
import subprocess

import pytest

import quelm_post
from quelm_post.records import ParseError, read_lines
from quelm_post.run import layouts, read_report, read_summary_table
from quelm_post.tables import write_tables
from quelm_post.plots import write_plots
from quelm_post.vtk_series import write_series, write_snapshot_series

from conftest import ROOT


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


@pytest.mark.parametrize("name", ["waterflood", "microbial_coreflood", "gascap",
                                  "layered_xsection", "fivespot"])
def test_tables_equal_printed_values(loaded, name, tmp_path):
    run = loaded[name]
    write_tables(run, str(tmp_path))
    # Summary table: the CSV rows are the printed lines, value for value (the example lines
    # have blanks between their fields, so a split gives the printed numbers).
    printed = read_lines(run.summary_path)[9:]
    rows = read_csv(tmp_path / "summary_table.csv")
    assert len(rows) == len(printed) > 0
    for line, row in zip(printed, rows):
        tokens = line.split()
        assert len(tokens) == 13
        assert [float(t) for t in tokens] == [float(v) for v in row.values()]

    # Summary blocks: one row per block of the report, times and steps as printed.
    text = read_lines(run.report_path)
    heads = [l for l in text if l.startswith(" ELAPSED TIME (DAYS)        =")]
    blocks = read_csv(tmp_path / "summary_blocks.csv")
    assert len(blocks) == len(heads) > 0
    for line, row in zip(heads, blocks):
        m = re.match(r" ELAPSED TIME \(DAYS\) += *(\S+) +TIME STEP NUMBER += *(\d+) +"
                     r"TIME STEP SIZE \(DAYS\) += *(\S+)$", line)
        assert (float(m[1]), int(m[2]), float(m[3])) == (
            float(row["TIME (DAY)"]), int(row["STEP"]), float(row["STEP SIZE (DAY)"]))
    pavg = [l for l in text if l.startswith(" CURRENT AVG RES PRESSURE")]
    assert [float(l.split("=")[1].split()[0]) for l in pavg] == \
        [float(r["AVG PRESSURE (PSIA)"]) for r in blocks]

    # Maps: the last pressure and oil-saturation maps of the report, in long form.
    maps = read_csv(tmp_path / "maps.csv")
    nx, ny, nz = run.shape
    last = max(int(r["REPORT"]) for r in maps)
    for m in layouts().MAPS[:2]:
        start = max(i for i, l in enumerate(text) if l == m.heading)
        values, n = [], start + 2  # heading, blank
        rows_k = (nx + m.per_row - 1) // m.per_row
        for k in range(nz):
            assert text[n + 1] == f" K ={k + 1:2d}"
            n += 3  # blank, layer header, blank
            for _j in range(ny):  # the rows of a layer, J = 1 .. NY, each on rows_k lines
                values.append([float(v) for l in text[n:n + rows_k] for v in l.split()])
                n += rows_k
        got = {(int(r["I"]), int(r["J"]), int(r["K"])): float(r["VALUE"]) for r in maps
               if int(r["REPORT"]) == last and r["ARRAY"] == m.name}
        assert len(got) == nx * ny * nz
        for k in range(nz):
            for j in range(ny):
                assert [got[(i + 1, j + 1, k + 1)] for i in range(nx)] == values[k * ny + j]


def test_well_report_rows(loaded, tmp_path):
    run = loaded["microbial_coreflood"]
    write_tables(run, str(tmp_path))
    rows = read_csv(tmp_path / "well_report.csv")
    text = read_lines(run.report_path)
    printed = [l for l in text if l.startswith("           IN-1 ") or
               l.startswith("           PR-25")]
    assert len(rows) == len(printed) > 0
    first = printed[0].split()
    assert rows[0]["WELL"] == first[0]
    assert float(rows[0]["CALC BHFP (PSIA)"]) == float(first[4])
    assert float(rows[0]["WATER RATE (STB/D)"]) == float(first[9])


def test_bad_lines_are_errors_and_overflow_is_an_empty_cell(runs, tmp_path):
    run = runs["waterflood"]
    lines = read_lines(run.report_path)
    # A letter in a map row: an error naming the file and line, not a skipped value.
    n = next(i for i, l in enumerate(lines) if l == layouts().MAPS[1].heading) + 5
    bad = list(lines)
    bad[n] = bad[n][:7] + "x" + bad[n][8:]
    path = tmp_path / "BAD.OUT"
    path.write_text("\r\n".join(bad) + "\r\n", encoding="latin-1")
    with pytest.raises(ParseError, match=rf"BAD.OUT line {n + 1}: column 6"):
        read_report(str(path), run.shape)
    # A layer header naming another layer: the map would be read into the wrong layer.
    n = next(i for i, l in enumerate(lines) if l == layouts().MAPS[0].heading) + 3
    bad = list(lines)
    bad[n] = bad[n].replace("K = 1", "K = 2")
    path.write_text("\r\n".join(bad) + "\r\n", encoding="latin-1")
    with pytest.raises(ParseError, match=rf"BAD.OUT line {n + 1}: expected the header of layer 1"):
        read_report(str(path), run.shape)
    # A summary line cut short is an error too.
    summary = read_lines(run.summary_path)
    cut = tmp_path / "CUT.SUM"
    cut.write_text("\r\n".join(summary[:12] + [summary[12][:40]]) + "\r\n", encoding="latin-1")
    with pytest.raises(ParseError, match="CUT.SUM line 13"):
        read_summary_table(str(cut))
    # Asterisks (field overflow) are a missing value: an empty CSV cell, also in an integer
    # column, whose other values stay integers.
    folder = tmp_path / "run"
    shutil.copytree(run.dir, folder)
    summary[9] = summary[9][:23] + "********" + summary[9][31:]
    summary[10] = " ******" + summary[10][7:]
    (folder / os.path.basename(run.summary_path)).write_text("\r\n".join(summary) + "\r\n",
                                                             encoding="latin-1")
    over = quelm_post.load(folder)
    assert str(over.summary["N"].dtype) == "Int64" and over.summary["N"].isna().sum() == 1
    write_tables(over, str(tmp_path / "t"))
    rows = read_csv(tmp_path / "t" / "summary_table.csv")
    assert rows[0]["OIL RATE (B/D)"] == "" and rows[0]["AVE PRES. (PSI)"] != ""
    assert rows[0]["N"] == summary[9].split()[0] and rows[1]["N"] == ""


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR"
    return struct.unpack(">II", head[16:24])


@pytest.mark.parametrize("name,expected", [
    ("waterflood", {"production", "recovery", "pressure_balance", "profiles", "snapshots"}),
    ("microbial_coreflood", {"production", "recovery", "pressure_balance", "profiles",
                             "snapshots", "microbial"}),
    ("gascap", {"production", "recovery", "pressure_balance", "profiles"}),
    ("layered_xsection", {"production", "recovery", "pressure_balance", "profiles", "microbial"}),
    ("fivespot", {"production", "recovery", "pressure_balance", "profiles"}),
])
def test_figures_are_pngs_with_content(loaded, name, expected, tmp_path):
    import matplotlib.image
    written = write_plots(loaded[name], str(tmp_path))
    assert {os.path.splitext(os.path.basename(p))[0] for p, _ in written} == expected
    for path, size in written:
        assert png_size(path) == size
        pixels = matplotlib.image.imread(path)
        assert pixels.shape[:2] == (size[1], size[0])
        assert pixels[..., :3].std() > 0.02  # not a blank page


@pytest.mark.parametrize("name", ["microbial_coreflood", "gascap", "layered_xsection", "fivespot"])
def test_vtk_series_loads_in_vtk(runs, loaded, name, tmp_path):
    vtk = pytest.importorskip("vtkmodules.vtkIOXML")
    from vtkmodules.util.numpy_support import vtk_to_numpy
    run = runs[name]
    pvd, vtrs = write_series(loaded[name], str(tmp_path))
    with open(pvd) as f:
        assert f.read().count("<DataSet ") == len(vtrs) > 1
    nx, ny, nz = run.shape
    entry = [e for e in run.report.entries if e.maps][-1]
    reader = vtk.vtkXMLRectilinearGridReader()
    reader.SetFileName(vtrs[-1])
    reader.Update()
    grid = reader.GetOutput()
    assert grid.GetDimensions() == (nx + 1, ny + 1, nz + 1)
    x = vtk_to_numpy(grid.GetXCoordinates())
    assert x[-1] == pytest.approx(sum(run.deck["grid"]["DX"][0][0]))
    cells = grid.GetCellData()
    for field in list(entry.maps) + ["PHI", "KX"]:
        assert cells.GetArray(field) is not None, field
    so = vtk_to_numpy(cells.GetArray("SO"))
    # VTK cells run x fastest, then y, with z upward: the bottom layer K = NZ comes first.
    for k in range(1, nz + 1):
        kv = nz - k
        for j in range(ny):
            start = (kv * ny + j) * nx
            assert list(so[start:start + nx]) == entry.maps["SO"][k - 1][j]
    z = vtk_to_numpy(grid.GetZCoordinates())
    assert z[-1] == pytest.approx(-run.deck["grid"]["ELTOP"][0][0])


def test_snapshot_series_loads_in_vtk(loaded, tmp_path):
    vtk = pytest.importorskip("vtkmodules.vtkIOXML")
    from vtkmodules.util.numpy_support import vtk_to_numpy
    run = loaded["microbial_coreflood"]
    pvd, vtrs = write_snapshot_series(run, str(tmp_path))
    times = run.snapshot_times
    assert len(vtrs) == len(times) == 8
    with open(pvd) as f:
        steps = [float(t) for t in re.findall(r'timestep="([^"]+)"', f.read())]
    # The snapshot's own time, or its due time when the run did not print its step.
    assert steps == [t if not math.isnan(t) else d
                     for t, d in zip(times["TIME (DAY)"], times["DUE TIME (DAY)"])]
    reader = vtk.vtkXMLRectilinearGridReader()
    reader.SetFileName(vtrs[2])
    reader.Update()
    so = vtk_to_numpy(reader.GetOutput().GetCellData().GetArray("SO"))
    assert list(so) == list(run.snapshot(3)[0, 0])
    assert write_snapshot_series(loaded["gascap"], str(tmp_path / "none")) is None


def test_command_line(runs, tmp_path):
    run = runs["waterflood"]
    script = os.path.join(ROOT, "post", "quelm-results")
    for command, first in (("tables", "summary_table.csv"), ("plot", "production.png"),
                           ("vtk", "report.pvd"), ("report", "report.html")):
        out = tmp_path / command
        p = subprocess.run([script, command, run.dir, "-o", str(out)], capture_output=True,
                           text=True)
        assert p.returncode == 0, p.stderr
        assert p.stdout.splitlines()[0] == str(out / first)
    p = subprocess.run([script, "tables", str(tmp_path)], capture_output=True, text=True)
    assert p.returncode == 1 and "no BE3.DAT" in p.stderr
