"""quelm-study STUDY.toml: prepares, runs, gathers and plots a parameter study."""

import os
import sys

from .. import __version__
from .common import CSV_NAME, StudyError
from .execution import Progress, execute
from .figures import figures
from .folder import gather, prepare, read_result
from .studyfile import Study


def run_study(study_path, workers=None, scheduler=None, folder=None, quelm=None,
              stream=sys.stderr, plots=True):
    """Prepares, runs (only the cases without a result), gathers and plots a study. Returns
    (header, rows)."""
    from ..run import find_quelm
    study = Study(study_path, folder=folder, quelm=quelm)
    exe = os.path.abspath(study.quelm or find_quelm())
    cases = prepare(study, exe)
    results = {c: read_result(study.folder, c) for c, _, _ in cases}
    todo = [c for c, _, _ in cases if results[c] is None]
    failed = sum(1 for r in results.values() if r is not None and r["status"] != "ok")
    progress = Progress(len(cases), len(cases) - len(todo), failed, stream)
    progress.show()
    try:
        execute(study, exe, todo, progress, workers=workers, scheduler=scheduler)
    finally:
        header, rows = gather(study, cases)
    if plots:
        figures(study, header, rows)
    return header, rows


def main(argv=None):
    import argparse
    ap = argparse.ArgumentParser(
        prog="quelm-study",
        description="Runs the cases of a parameter study and gathers their outcomes.")
    ap.add_argument("--version", action="version", version=f"quelm-study {__version__}")
    ap.add_argument("study", help="the study file (TOML)")
    ap.add_argument("--workers", type=int, help="local worker processes (default: one per core)")
    ap.add_argument("--scheduler", metavar="ADDRESS",
                    help="run on the Dask cluster of this scheduler (tcp://host:8786)")
    ap.add_argument("--folder", help="study folder (default: from the study file)")
    ap.add_argument("--quelm", help="the quelm binary (default: $QUELM or the build)")
    ap.add_argument("--no-plots", action="store_true", help="write the table only")
    a = ap.parse_args(argv)
    if a.workers is not None and a.workers < 1:
        ap.error("--workers must be at least 1")
    try:
        header, rows = run_study(a.study, workers=a.workers, scheduler=a.scheduler,
                                 folder=a.folder, quelm=a.quelm, plots=not a.no_plots)
    except StudyError as e:
        print(f"quelm-study: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("\nquelm-study: stopped; run the same command again to run the missing cases",
              file=sys.stderr)
        return 130
    status = header.index("status")
    bad = [r for r in rows if r[status] != "ok"]
    folder = Study(a.study, folder=a.folder).folder
    print(f"{len(rows)} cases, {len(bad)} not ok; table {os.path.join(folder, CSV_NAME)}")
    return 0
