"""quelm-study STUDY.toml: prepares, runs, gathers and plots a parameter study."""

import os
import signal
import sys
import threading

from .. import __version__
from .files import CSV_NAME, MAX_CASES, StudyError, doing
from .designs import check_size
from .execution import TAKEN, Interrupted, Progress, check_stop, execute
from .figures import figures
from .folder import gather, lock_folder, prepare, read_result
from .studyfile import Study

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM)


def _interrupt(signum, frame):
    TAKEN.append(signum)
    raise Interrupted(signum)


def _unraisable(hook):
    """The hook that reports exceptions Python cannot pass on, quiet about an Interrupted
    (TAKEN holds its signal, and the study stops at its next look)."""
    def quiet(u):
        if not isinstance(u.exc_value, Interrupted):
            hook(u)
    return quiet


class _Signals:
    """SIGINT and SIGTERM raise Interrupted in the study process while the cases run (only the
    main thread can take signals; a study run from another thread leaves them alone)."""

    def __init__(self):
        self.on = threading.current_thread() is threading.main_thread()
        self.old = {}

    def catch(self):
        if self.on:
            TAKEN.clear()
            self.hook = sys.unraisablehook
            sys.unraisablehook = _unraisable(self.hook)
            self.old = {s: signal.signal(s, _interrupt) for s in STOP_SIGNALS}

    def hold(self):
        """No second interruption while the finished cases are written down."""
        if self.on:
            for s in STOP_SIGNALS:
                signal.signal(s, signal.SIG_IGN)

    def restore(self):
        for s, h in self.old.items():
            signal.signal(s, h)
        if self.old:
            sys.unraisablehook = self.hook


class StudyTable(tuple):
    """(header, rows) of a study's table; `cases` is the number of cases of its design."""

    def __new__(cls, header, rows, cases):
        t = super().__new__(cls, (header, rows))
        t.cases = cases
        return t


def run_study(study_path, workers=None, scheduler=None, folder=None, quelm=None,
              stream=sys.stderr, plots=True, retry_failed=False, new_study=False,
              max_cases=MAX_CASES):
    """Prepares, runs (only the cases without a result, and with `retry_failed` also those
    whose result is not ok), gathers and plots a study, holding the lock of the study folder
    throughout. `new_study` first removes the study the folder holds; a design of more than
    `max_cases` cases is refused before anything is made. Returns (header, rows), with the
    number of cases of the design as `.cases`. Raises Interrupted after SIGINT or SIGTERM, once
    the table of the finished cases is written."""
    from ..run import find_quelm
    study = Study(study_path, folder=folder, quelm=quelm)
    check_size(study, max_cases)
    try:
        exe = os.path.abspath(study.quelm or find_quelm())
    except RuntimeError as e:
        raise StudyError(str(e)) from None
    signals = _Signals()
    lock = lock_folder(study.folder)
    try:
        signals.catch()
        cases = prepare(study, exe, new_study=new_study, max_cases=max_cases)
        results = {c: read_result(study.folder, c) for c, _, _ in cases}
        todo = [c for c, _, _ in cases
                if results[c] is None or (retry_failed and results[c].get("status") != "ok")]
        failed = sum(1 for c, r in results.items()
                     if r is not None and r.get("status") != "ok" and c not in todo)
        progress = Progress(len(cases), len(cases) - len(todo), failed, stream)
        progress.show()
        try:
            execute(study, exe, todo, progress, workers=workers, scheduler=scheduler)
            check_stop()
        finally:
            signals.hold()
            header, rows = gather(study, cases)
        if plots:
            with doing("write the figures", os.path.join(study.folder, "figures")):
                figures(study, header, rows)
    finally:
        signals.restore()
        lock.close()
    return StudyTable(header, rows, len(cases))


def main(argv=None):
    import argparse
    ap = argparse.ArgumentParser(
        prog="quelm-study",
        description="Runs the cases of a parameter study and gathers their outcomes. The exit "
                    "status is 0 when every case is ok, 1 when a case failed or was refused "
                    "(or the study could not run), 128 + N when stopped by signal N.")
    ap.add_argument("--version", action="version", version=f"quelm-study {__version__}")
    ap.add_argument("study", help="the study file (TOML)")
    ap.add_argument("--workers", type=int, help="local worker processes (default: one per core)")
    ap.add_argument("--scheduler", metavar="ADDRESS",
                    help="run on the Dask cluster of this scheduler (tcp://host:8786)")
    ap.add_argument("--folder", help="study folder (default: from the study file)")
    ap.add_argument("--quelm", help="the quelm binary (default: $QUELM or the build)")
    ap.add_argument("--no-plots", action="store_true", help="write the table only")
    ap.add_argument("--retry-failed", action="store_true",
                    help="run again the cases whose result is not ok (failed, killed, refused)")
    ap.add_argument("--new-study", action="store_true",
                    help="remove the study the folder holds (its cases, table and figures) and "
                         "start afresh, e.g. after the base deck was edited")
    ap.add_argument("--max-cases", type=int, default=MAX_CASES, metavar="N",
                    help=f"the largest design to run (default: {MAX_CASES} cases)")
    a = ap.parse_args(argv)
    if a.workers is not None and a.workers < 1:
        ap.error("--workers must be at least 1")
    if a.max_cases < 1:
        ap.error("--max-cases must be at least 1")
    try:
        table = run_study(a.study, workers=a.workers, scheduler=a.scheduler, folder=a.folder,
                          quelm=a.quelm, stream=sys.stderr, plots=not a.no_plots,
                          retry_failed=a.retry_failed,
                          new_study=a.new_study, max_cases=a.max_cases)
    except StudyError as e:
        print(f"quelm-study: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        where = f"{e.filename}: " if e.filename else ""
        print(f"quelm-study: {where}{e.strerror or e}", file=sys.stderr)
        return 1
    except MemoryError:
        print("quelm-study: out of memory: give a smaller design", file=sys.stderr)
        return 1
    except (Interrupted, KeyboardInterrupt) as e:
        signum = getattr(e, "signum", signal.SIGINT)
        print(f"\nquelm-study: stopped by {signal.Signals(signum).name}; the finished cases are "
              "in the table: run the same command again to run the others", file=sys.stderr)
        return 128 + signum
    header, rows = table
    status = header.index("status")
    bad = [r for r in rows if r[status] != "ok"]
    missing = table.cases - len(rows)
    path = os.path.join(Study(a.study, folder=a.folder).folder, CSV_NAME)
    counts = ", ".join(f"{sum(1 for r in bad if r[status] == s)} {s}"
                       for s in sorted({r[status] for r in bad}))
    print(f"{len(rows)} cases, {len(bad)} not ok{f' ({counts})' if bad else ''}"
          f"{f', {missing} without a result' if missing else ''}; table {path}")
    if bad:
        print("quelm-study: some cases are not ok (their messages are in the table): give "
              "--retry-failed to run them again", file=sys.stderr)
    return 1 if bad or missing else 0
