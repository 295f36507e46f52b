"""quelm-study STUDY.toml: prepares, runs, gathers and plots a parameter study."""

import os
import signal
import sys
import threading

from .. import __version__
from .common import CSV_NAME, StudyError
from .execution import Interrupted, Progress, execute
from .figures import figures
from .folder import gather, lock_folder, prepare, read_result

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM)
from .studyfile import Study


def _interrupt(signum, frame):
    raise Interrupted(signum)


class _Signals:
    """SIGINT and SIGTERM raise Interrupted in the study process while the cases run (only the
    main thread can take signals; a study run from another thread leaves them alone)."""

    def __init__(self):
        self.on = threading.current_thread() is threading.main_thread()
        self.old = {}

    def catch(self):
        if self.on:
            self.old = {s: signal.signal(s, _interrupt) for s in STOP_SIGNALS}

    def hold(self):
        """No second interruption while the finished cases are written down."""
        if self.on:
            for s in STOP_SIGNALS:
                signal.signal(s, signal.SIG_IGN)

    def restore(self):
        for s, h in self.old.items():
            signal.signal(s, h)


def run_study(study_path, workers=None, scheduler=None, folder=None, quelm=None,
              stream=sys.stderr, plots=True):
    """Prepares, runs (only the cases without a result), gathers and plots a study, holding the
    lock of the study folder throughout. Returns (header, rows). Raises Interrupted after
    SIGINT or SIGTERM, once the table of the finished cases is written."""
    from ..run import find_quelm
    study = Study(study_path, folder=folder, quelm=quelm)
    try:
        exe = os.path.abspath(study.quelm or find_quelm())
    except RuntimeError as e:
        raise StudyError(str(e)) from None
    signals = _Signals()
    lock = lock_folder(study.folder)
    try:
        signals.catch()
        cases = prepare(study, exe)
        results = {c: read_result(study.folder, c) for c, _, _ in cases}
        todo = [c for c, _, _ in cases if results[c] is None]
        failed = sum(1 for r in results.values() if r is not None and r["status"] != "ok")
        progress = Progress(len(cases), len(cases) - len(todo), failed, stream)
        progress.show()
        try:
            execute(study, exe, todo, progress, workers=workers, scheduler=scheduler)
        finally:
            signals.hold()
            header, rows = gather(study, cases)
        if plots:
            figures(study, header, rows)
    finally:
        signals.restore()
        lock.close()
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
    except (StudyError, OSError) as e:
        print(f"quelm-study: {e}", file=sys.stderr)
        return 1
    except (Interrupted, KeyboardInterrupt) as e:
        signum = getattr(e, "signum", signal.SIGINT)
        print(f"\nquelm-study: stopped by {signal.Signals(signum).name}; the finished cases are "
              "in the table: run the same command again to run the others", file=sys.stderr)
        return 128 + signum
    status = header.index("status")
    bad = [r for r in rows if r[status] != "ok"]
    folder = Study(a.study, folder=a.folder).folder
    print(f"{len(rows)} cases, {len(bad)} not ok; table {os.path.join(folder, CSV_NAME)}")
    return 0
