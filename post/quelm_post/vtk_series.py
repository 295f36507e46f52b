"""ParaView time series of a run: one VTK XML rectilinear-grid file (.vtr) per report time with
every printed array as cell data, plus the rock properties of the deck, and a .pvd collection;
likewise one file per oil-saturation snapshot and a second collection."""

import math
import os
from xml.sax.saxutils import quoteattr

from .records import nan_if_missing


def _edges(sizes):
    out = [0.0]
    for d in sizes:
        out.append(out[-1] + d)
    return out


def geometry(deck):
    """Point coordinates along x, y and z (z is the elevation, -depth, increasing upward) and
    the VTK cell order: cell (i, j, kv) holds block (I, J, K = NZ - kv)."""
    g = deck["grid"]
    nx, ny, nz = g["NX"], g["NY"], g["NZ"]
    x = _edges(g["DX"][0][0])
    y = _edges([g["DY"][0][j][0] for j in range(ny)])
    top = g["ELTOP"][0][0]
    depth = [top]
    for k in range(nz):
        depth.append(depth[-1] + g["DZ"][k][0][0])
    z = sorted(-d for d in depth)
    return nx, ny, nz, x, y, z


def _cells(nx, ny, nz, layers):
    """VTK cell values (x fastest, z upward) of a [K][J][I] array."""
    out = []
    for kv in range(nz):
        k = nz - 1 - kv
        for j in range(ny):
            for i in range(nx):
                out.append(nan_if_missing(layers[k][j][i]))
    return out


def _num(v):
    return "nan" if math.isnan(v) else repr(float(v))


def write_vtr(path, deck, arrays):
    nx, ny, nz, x, y, z = geometry(deck)
    extent = f"0 {nx} 0 {ny} 0 {nz}"
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n')
        f.write('<VTKFile type="RectilinearGrid" version="0.1" byte_order="LittleEndian">\n')
        f.write(f'<RectilinearGrid WholeExtent="{extent}">\n<Piece Extent="{extent}">\n')
        f.write("<CellData>\n")
        for name, layers in arrays.items():
            f.write(f'<DataArray type="Float64" Name={quoteattr(name)} format="ascii">\n')
            f.write(" ".join(_num(v) for v in _cells(nx, ny, nz, layers)))
            f.write("\n</DataArray>\n")
        f.write("</CellData>\n<Coordinates>\n")
        for axis in (x, y, z):
            f.write('<DataArray type="Float64" format="ascii">\n')
            f.write(" ".join(_num(v) for v in axis))
            f.write("\n</DataArray>\n")
        f.write("</Coordinates>\n</Piece>\n</RectilinearGrid>\n</VTKFile>\n")


def _static(run):
    rock = run.deck["rock"]
    return {"PHI": rock["PHI"], "KX": rock["KX"], "KY": rock["KY"], "KZ": rock["KZ"]}


def _write_pvd(path, files):
    """`files`: [(time, comment, file name)] in time order."""
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n')
        for t, comment, name in files:
            f.write(f'<DataSet timestep="{_num(t)}" part="0" file="{name}"/>'
                    f"<!-- {comment} -->\n")
        f.write("</Collection>\n</VTKFile>\n")
    return path


def write_series(run, out_dir, base="report"):
    """Writes one .vtr per report time of the loaded run and `<base>.pvd`; returns the .pvd
    path and the .vtr paths. Two reports of the same time and step (a step report followed by
    the final report) are one state: the later one is kept."""
    os.makedirs(out_dir, exist_ok=True)
    static = _static(run)
    reports = []
    for r in run.reports().itertuples(index=False):
        key = (r[1], int(r[2]))
        if reports and reports[-1][0] == key:
            reports[-1] = (key, r)
        else:
            reports.append((key, r))
    files = []
    for n, ((t, step), r) in enumerate(reports):
        name = f"{base}_{n:04d}.vtr"
        arrays = {a: run.array(a, int(r[0])) for a in r.ARRAYS}
        arrays.update(static)
        write_vtr(os.path.join(out_dir, name), run.deck, arrays)
        files.append((t, f"step {step}", name))
    pvd = _write_pvd(os.path.join(out_dir, f"{base}.pvd"), files)
    return pvd, [os.path.join(out_dir, n) for _, _, n in files]


def write_snapshot_series(run, out_dir, base="snapshots"):
    """Writes one .vtr per oil-saturation snapshot (`SO` and the rock properties) and
    `<base>.pvd`; returns the .pvd path and the .vtr paths, or None without snapshots. A
    snapshot whose step was not printed is placed at its due time, the earliest it can have."""
    if run.snapshots.empty:
        return None
    os.makedirs(out_dir, exist_ok=True)
    static = _static(run)
    files = []
    for r in run.snapshot_times.itertuples(index=False):
        name = f"{base}_{int(r.SNAPSHOT):04d}.vtr"
        arrays = {"SO": run.snapshot(int(r.SNAPSHOT))}
        arrays.update(static)
        write_vtr(os.path.join(out_dir, name), run.deck, arrays)
        t = r[3] if not math.isnan(r[3]) else r[2]
        files.append((t, r.LABEL, name))
    pvd = _write_pvd(os.path.join(out_dir, f"{base}.pvd"), files)
    return pvd, [os.path.join(out_dir, n) for _, _, n in files]
