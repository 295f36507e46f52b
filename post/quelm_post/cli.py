"""quelm-results: tables, plots, a ParaView series and an HTML page of a finished run folder."""

import argparse
import os
import sys

from . import __version__
from .api import load
from .records import ParseError


def main(argv=None):
    p = argparse.ArgumentParser(
        prog="quelm-results",
        description="Tables (CSV), figures (PNG), a ParaView time series (VTK) or one HTML "
                    "page with every figure from a finished quelm run folder (the folder "
                    "holding BE3.DAT and the outputs).")
    p.add_argument("--version", action="version", version=f"quelm-results {__version__}")
    p.add_argument("command", choices=["tables", "plot", "vtk", "report"])
    p.add_argument("run", help="the run folder")
    p.add_argument("-o", "--out", help="output folder (default: RUN/results/<command>)")
    p.add_argument("--stderr", metavar="FILE",
                   help="the run's saved standard error, for the warnings of the report "
                        "(default: RUN/quelm.err)")
    a = p.parse_args(argv)
    out = a.out or os.path.join(a.run, "results", a.command)
    try:
        run = load(a.run, a.stderr)
        for note in run.notes:
            print(f"quelm-results: warning: {note}", file=sys.stderr)
        if a.command == "tables":
            from .tables import write_tables
            paths = write_tables(run, out)
        elif a.command == "plot":
            from .plots import write_plots
            paths = [path for path, _ in write_plots(run, out)]
        elif a.command == "vtk":
            from .vtk_series import write_series, write_snapshot_series
            pvd, vtrs = write_series(run, out)
            paths = [pvd] + vtrs
            snaps = write_snapshot_series(run, out)
            if snaps:
                paths += [snaps[0]] + snaps[1]
        else:
            from .report import write_report
            paths = [write_report(run, out)]
    except (ParseError, RuntimeError, OSError) as e:
        print(f"quelm-results: {e}", file=sys.stderr)
        return 1
    for path in paths:
        print(path)
    return 0
