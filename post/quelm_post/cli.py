"""quelm-results: tables, plots and a ParaView series from a finished quelm run folder."""

import argparse
import os
import sys

from . import __version__
from .records import ParseError
from .run import Run


def main(argv=None):
    p = argparse.ArgumentParser(
        prog="quelm-results",
        description="Tables (CSV), figures (PNG) and a ParaView time series (VTK) from a "
                    "finished quelm run folder (the folder holding BE3.DAT and the outputs).")
    p.add_argument("--version", action="version", version=f"quelm-results {__version__}")
    p.add_argument("command", choices=["tables", "plot", "vtk"])
    p.add_argument("run", help="the run folder")
    p.add_argument("-o", "--out", help="output folder (default: RUN/results/<command>)")
    a = p.parse_args(argv)
    out = a.out or os.path.join(a.run, "results", a.command)
    try:
        run = Run(a.run)
        if a.command == "tables":
            from .tables import write_tables
            paths = write_tables(run, out)
        elif a.command == "plot":
            from .plots import write_plots
            paths = [path for path, _ in write_plots(run, out)]
        else:
            from .vtk_series import write_series
            pvd, vtrs = write_series(run, out)
            paths = [pvd] + vtrs
    except (ParseError, RuntimeError, OSError) as e:
        print(f"quelm-results: {e}", file=sys.stderr)
        return 1
    for path in paths:
        print(path)
    return 0
