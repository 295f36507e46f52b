"""Running the cases: one case on whatever machine runs it, a local pool or a Dask cluster."""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import time
import uuid

from ..records import ParseError
from ..run import Run
from .common import DECK, RESULT, StudyError, write_atomic
from .outcomes import outcomes


def _child_setup():
    # quelm gets the interrupt of the terminal, and dies with the process that started it (a
    # lost worker leaves no run writing into a case folder).
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def _status(code, message):
    if code == 0:
        return "ok"
    if "BE3.DAT" in message or "cannot open" in message or "cannot create" in message:
        return "refused"
    return "failed"


def run_case(case_dir, quelm, timeout, recovery_pv, breakthrough_wor):
    """Runs quelm on the deck of `case_dir`, extracts the outcomes and writes result.json
    (atomically, last). Returns the result. Earlier outputs of the case are removed first."""
    for name in os.listdir(case_dir):
        if name == DECK:
            continue
        p = os.path.join(case_dir, name)
        shutil.rmtree(p, ignore_errors=True) if os.path.isdir(p) else os.remove(p)
    # The run is made in a private folder and its files moved up when it ends, so that a run
    # abandoned on a lost machine can never mix its files with those of the run that redoes it.
    work = os.path.join(case_dir, f".run-{uuid.uuid4().hex}")
    os.mkdir(work)
    shutil.copy(os.path.join(case_dir, DECK), work)
    try:
        p = subprocess.run([quelm], cwd=work, capture_output=True, text=True, timeout=timeout,
                           preexec_fn=_child_setup)
        code, err = p.returncode, p.stderr
    except subprocess.TimeoutExpired:
        code, err = -1, f"quelm: no end within {timeout:g} s: the run was stopped"
    if code in (-signal.SIGINT, -signal.SIGTERM, -signal.SIGKILL):
        shutil.rmtree(work, ignore_errors=True)
        raise RuntimeError(f"{case_dir}: the run was interrupted (signal {-code})")
    for name in os.listdir(work):
        if name != DECK:
            os.replace(os.path.join(work, name), os.path.join(case_dir, name))
    shutil.rmtree(work, ignore_errors=True)
    lines = [l for l in err.splitlines() if l.strip()]
    message = lines[0] if lines else ""
    result = {"exit_status": code, "status": _status(code, message), "message": message}
    try:
        result.update(outcomes(Run(case_dir), recovery_pv, breakthrough_wor))
    except (ParseError, RuntimeError, ValueError, KeyError, IndexError) as e:
        if code == 0:
            result["status"] = "unreadable"
            result["message"] = str(e).splitlines()[0]
    write_atomic(os.path.join(case_dir, RESULT), json.dumps(result, sort_keys=True) + "\n")
    return result




class Progress:
    def __init__(self, total, done, failed, stream):
        self.total, self.done, self.failed, self.stream = total, done, failed, stream
        self.start, self.new = time.monotonic(), 0

    def case(self, result):
        self.done += 1
        self.new += 1
        if result["status"] != "ok":
            self.failed += 1
        self.show()

    def show(self):
        if self.stream is None:
            return
        left = self.total - self.done
        eta = ""
        if self.new and left:
            eta = f", about {(time.monotonic() - self.start) / self.new * left:.0f} s left"
        self.stream.write(f"\r{self.done}/{self.total} cases done, {self.failed} failed, "
                          f"{left} remaining{eta}   ")
        if not left:
            self.stream.write("\n")
        self.stream.flush()


def _pool_init():
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the study process handles Ctrl-C


def execute(study, quelm, todo, progress, workers=None, scheduler=None):
    """Runs the cases `todo` (case ids) and reports each one to `progress`."""
    args = [(os.path.join(study.folder, c), quelm, study.timeout, study.recovery_pv,
             study.breakthrough_wor) for c in todo]
    if not args:
        return
    if scheduler:
        _execute_dask(scheduler, todo, args, progress)
        return
    from concurrent.futures import ProcessPoolExecutor, as_completed
    pool = ProcessPoolExecutor(max_workers=workers or os.cpu_count() or 1, initializer=_pool_init)
    try:
        futures = [pool.submit(run_case, *a) for a in args]
        for f in as_completed(futures):
            progress.case(f.result())
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _execute_dask(address, todo, args, progress):
    try:
        from distributed import Client, as_completed
    except ImportError:
        raise StudyError("--scheduler needs Dask distributed (Debian: python3-distributed)") from None
    with Client(address, timeout=30) as client:
        def importable():
            import quelm_post.study.execution  # noqa: F401
            return True
        try:
            client.run(importable)
        except ImportError:
            raise StudyError("the Dask workers cannot import quelm_post: start them with "
                             "PYTHONPATH=<quelm>/post") from None
        # Keys name the case folder, so that two studies on one cluster never share a task.
        futures = [client.submit(run_case, *a, key=f"quelm-case-{uuid.uuid4().hex}-{c}",
                                 pure=False) for c, a in zip(todo, args)]
        try:
            for f in as_completed(futures):
                progress.case(f.result())
        finally:
            client.cancel(futures)
