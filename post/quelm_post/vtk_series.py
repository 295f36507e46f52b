"""ParaView time series of a run: one VTK XML rectilinear-grid file (.vtr) per report time with
every printed array as cell data, plus the rock properties of the deck, and a .pvd collection."""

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


def write_series(run, out_dir, base="report"):
    """Writes one .vtr per report time and `<base>.pvd`; returns the .pvd path and the .vtr
    paths. Two reports of the same time and step (a step report followed by the final report)
    are one state: the later one is kept."""
    os.makedirs(out_dir, exist_ok=True)
    rock = run.deck["rock"]
    static = {"PHI": rock["PHI"], "KX": rock["KX"], "KY": rock["KY"], "KZ": rock["KZ"]}
    entries = []
    for e in run.report.entries:
        if not e.maps:
            continue
        if entries and (entries[-1].time, entries[-1].step) == (e.time, e.step):
            entries[-1] = e
        else:
            entries.append(e)
    files = []
    for n, e in enumerate(entries):
        name = f"{base}_{n:04d}.vtr"
        arrays = dict(e.maps)
        arrays.update(static)
        write_vtr(os.path.join(out_dir, name), run.deck, arrays)
        files.append((e.time, e.step, name))
    pvd = os.path.join(out_dir, f"{base}.pvd")
    with open(pvd, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<VTKFile type="Collection" version="0.1">\n<Collection>\n')
        for t, step, name in files:
            f.write(f'<DataSet timestep="{_num(t)}" part="0" file="{name}"/>'
                    f"<!-- step {step} -->\n")
        f.write("</Collection>\n</VTKFile>\n")
    return pvd, [os.path.join(out_dir, n) for _, _, n in files]
