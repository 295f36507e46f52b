"""Running the cases: one case on whatever machine runs it, a local pool or a Dask cluster.

An interrupted study (SIGINT or SIGTERM to quelm-study) submits nothing more, ends the quelm runs
it started (SIGTERM: quelm leaves its files as an interrupted run does) and the pool workers,
and keeps every result already written; such cases get no result.json and run again when the
study resumes. Each quelm run has a session of its own, so a signal reaches it only from the
study (which then records nothing) or from outside: a run killed by anyone else (the
out-of-memory killer's SIGKILL, an administrator's SIGTERM) or by a crash (SIGSEGV) is a failed
case, recorded with the signal's name."""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import threading
import time
import uuid

from ..records import ParseError
from ..run import read_report, read_summary_table
from .files import DECK, RESULT, StudyError, doing, write_atomic
from .outcomes import outcomes

PR_SET_PDEATHSIG = 1
# The quelm runs this process started and has not yet seen end: {pid: (Popen, case folder)}.
_RUNNING = {}
# Pids of the runs stop_runs ended: their cases get no result. Reentrant, as stop_runs may run
# in a signal handler of the thread that holds the lock.
_STOPPED = set()
_RUNNING_LOCK = threading.RLock()
# The lines of a run's standard error kept in the message of a run killed by a signal.
LAST_LINES = 3


class CaseInterrupted(RuntimeError):
    """A case whose quelm run was ended by a signal: it has no result and runs again later."""


class Interrupted(BaseException):
    """SIGINT or SIGTERM to the study process; `signum` says which."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


# The stop signals the study process has taken. Its handler raises Interrupted at once and
# notes the signal here too: one raised inside a finaliser that the garbage collector runs
# cannot pass on (Python only reports it), and the study stops at its next look instead.
TAKEN = []
# How often (seconds) the study looks for a stop signal while its cases run.
LOOK = 0.5


def check_stop():
    if TAKEN:
        raise Interrupted(TAKEN[0])


def _die_with_parent(sig):
    try:
        ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, sig)
    except (OSError, AttributeError):
        pass


def _child_setup():
    # quelm takes SIGINT and SIGTERM as it does on its own (the study's stop_runs sends them; the
    # terminal's Ctrl-C does not reach its session), and dies with the process that started it
    # (a lost worker leaves no run writing into a case folder).
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    _die_with_parent(signal.SIGKILL)


def stop_runs(folder=None, grace=1.0):
    """Ends the quelm runs of this process (only those in `folder` when given): SIGTERM, then
    SIGKILL after `grace` seconds. Returns how many were running. Also called on Dask workers."""
    with _RUNNING_LOCK:
        procs = [p for p, d in _RUNNING.values()
                 if folder is None or os.path.commonpath([folder, d]) == folder]
        _STOPPED.update(p.pid for p in procs)
    for p in procs:
        try:
            p.terminate()
        except OSError:
            pass
    end = time.monotonic() + grace
    for p in procs:
        try:
            p.wait(timeout=max(0.0, end - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    return len(procs)


def _status(code, message):
    if code == 0:
        return "ok"
    if code < 0:
        return "failed"
    if "BE3.DAT" in message or "cannot open" in message or "cannot create" in message:
        return "refused"
    return "failed"


class _CaseRun:
    """The parts of a finished case run that the outcomes read, with the deck decoded so that
    a title byte that is not UTF-8 cannot make a good run unreadable."""

    def __init__(self, case_dir, quelm):
        p = subprocess.run([quelm, "--check", "--json"], cwd=case_dir, capture_output=True)
        if p.returncode != 0:
            # A check killed by a signal (the out-of-memory killer) writes nothing: say so.
            err = p.stderr.decode("utf-8", errors="replace").strip()
            if p.returncode < 0:
                err = f"quelm --check --json killed by {signal_name(-p.returncode)}" + (
                    f": {err}" if err else "")
            raise RuntimeError(err or f"quelm --check --json: exit status {p.returncode}")
        self.deck = json.loads(p.stdout.decode("utf-8", errors="replace"))
        g, names = self.deck["grid"], self.deck["names"]
        self.summary = read_summary_table(os.path.join(case_dir, names["summary"]))
        self.report = read_report(os.path.join(case_dir, names["report"]),
                                  (g["NX"], g["NY"], g["NZ"]))


def signal_name(signum):
    try:
        return signal.Signals(signum).name
    except ValueError:
        return f"signal {signum}"


def run_case(case_dir, quelm, timeout, recovery_pv, breakthrough_wor, precision="single"):
    """Runs quelm on the deck of `case_dir`, extracts the outcomes and writes result.json
    (atomically, last). Returns the result. Earlier outputs of the case are removed first.
    A file that cannot be written (a full disk, a folder without write permission) raises
    StudyError naming it."""
    with doing("clear the earlier run in the case folder", case_dir):
        for name in os.listdir(case_dir):
            if name == DECK:
                continue
            p = os.path.join(case_dir, name)
            shutil.rmtree(p) if os.path.isdir(p) and not os.path.islink(p) else os.remove(p)
    # The run is made in a private folder and its files moved up when it ends, so that a run
    # abandoned on a lost machine can never mix its files with those of the run that redoes it.
    work = os.path.join(case_dir, f".run-{uuid.uuid4().hex}")
    with doing("make the run folder of the case", work):
        os.mkdir(work)
        shutil.copy(os.path.join(case_dir, DECK), work)
    options = ["--precision", precision] if precision != "single" else []
    with doing("run quelm", quelm):
        proc = subprocess.Popen([quelm] + options, cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=_child_setup,
                                start_new_session=True)
    with _RUNNING_LOCK:
        _RUNNING[proc.pid] = (proc, os.path.abspath(case_dir))
    try:
        _, err = proc.communicate(timeout=timeout)
        code, err = proc.returncode, err.decode("utf-8", errors="replace")
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        code, err = -1, f"quelm: no end within {timeout:g} s: the run was stopped"
    finally:
        with _RUNNING_LOCK:
            _RUNNING.pop(proc.pid, None)
            stopped = proc.pid in _STOPPED
            _STOPPED.discard(proc.pid)
    if stopped:
        shutil.rmtree(work, ignore_errors=True)
        raise CaseInterrupted(f"{case_dir}: the study stopped the run")
    with doing("move the run's files into the case folder", case_dir):
        for name in os.listdir(work):
            if name != DECK:
                os.replace(os.path.join(work, name), os.path.join(case_dir, name))
    shutil.rmtree(work, ignore_errors=True)
    # Warnings go apart from the message, which is the run's error or why it ended early; a run
    # killed by a signal says so, with the last lines it wrote (where a crash shows).
    lines = [line for line in err.splitlines() if line.strip()]
    warnings = [line for line in lines if line.startswith("quelm: warning:")]
    others = [line for line in lines if not line.startswith("quelm: warning:")]
    message = others[0] if others else ""
    if code < -1:
        message = f"killed by {signal_name(-code)}"
        if lines:
            message += ": " + " | ".join(lines[-LAST_LINES:])
    result = {"exit_status": code, "status": _status(code, message), "message": message,
              "warnings": " | ".join(warnings), "precision": precision}
    try:
        result.update(outcomes(_CaseRun(case_dir, quelm), recovery_pv, breakthrough_wor))
    except (ParseError, RuntimeError, ValueError, KeyError, IndexError, OSError) as e:
        if code == 0:
            result["status"] = "unreadable"
            result["message"] = (str(e).splitlines() or [type(e).__name__])[0]
    write_atomic(os.path.join(case_dir, RESULT), json.dumps(result, sort_keys=True) + "\n")
    return result


class Progress:
    """Cases done, failed and remaining, and the time left, on `stream`: one line rewritten in
    place on a terminal, a line per case otherwise (a log file, a batch queue's output); a case
    that is not ok gets a line of its own either way."""

    def __init__(self, total, done, failed, stream):
        self.total, self.done, self.failed, self.stream = total, done, failed, stream
        self.start, self.new = time.monotonic(), 0
        try:
            self.terminal = stream is not None and stream.isatty()
        except (AttributeError, ValueError):
            self.terminal = False

    def case(self, result, case_id=None):
        self.done += 1
        self.new += 1
        if result["status"] != "ok":
            self.failed += 1
            if self.stream is not None and case_id:
                cut = "\r\033[K" if self.terminal else ""
                self.stream.write(f"{cut}{case_id} {result['status']}: {result['message']}\n")
        self.show()

    def show(self):
        if self.stream is None:
            return
        left = self.total - self.done
        eta = ""
        if self.new and left:
            eta = f", about {(time.monotonic() - self.start) / self.new * left:.0f} s left"
        line = f"{self.done}/{self.total} cases done, {self.failed} failed, {left} remaining{eta}"
        if self.terminal:
            self.stream.write(f"\r{line}   " + ("" if left else "\n"))
        else:
            self.stream.write(line + "\n")
        self.stream.flush()


def _worker_stop(signum, frame):
    stop_runs()
    os._exit(128 + signum)


def _pool_init():
    # The study process handles Ctrl-C; SIGTERM from it ends this worker's run and the worker;
    # the worker also ends when the study process dies without a word (SIGKILL).
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, _worker_stop)
    _die_with_parent(signal.SIGTERM)


def _end_pool(pool):
    # The workers are ended without cancelling the waiting futures first: the pool fails them
    # itself once it sees its workers gone, and a cancelled one would make it raise.
    procs = list(getattr(pool, "_processes", {}).values())
    for p in procs:
        if p.is_alive():
            p.terminate()
    for p in procs:
        p.join(timeout=3)
        if p.is_alive():
            p.kill()
            p.join()


def _report(progress, future, case_id):
    try:
        progress.case(future.result(), case_id)
    except CaseInterrupted:
        pass  # no result: the case runs again when the study resumes


def execute(study, quelm, todo, progress, workers=None, scheduler=None):
    """Runs the cases `todo` (case ids) and reports each one to `progress`."""
    args = [(os.path.join(study.folder, c), quelm, study.timeout, study.recovery_pv,
             study.breakthrough_wor, study.precision) for c in todo]
    if not args:
        return
    if scheduler:
        _execute_dask(scheduler, todo, args, progress)
        return
    from concurrent.futures import FIRST_COMPLETED, ProcessPoolExecutor, wait
    from concurrent.futures.process import BrokenProcessPool
    workers = min(workers or os.cpu_count() or 1, len(args))
    pool = ProcessPoolExecutor(max_workers=workers, initializer=_pool_init)
    try:
        futures = {pool.submit(run_case, *a): c for c, a in zip(todo, args)}
        waiting = set(futures)
        while waiting:
            done, waiting = wait(waiting, timeout=LOOK, return_when=FIRST_COMPLETED)
            for f in sorted(done, key=futures.get):
                _report(progress, f, futures[f])
            check_stop()
    except BrokenProcessPool:
        _end_pool(pool)
        raise StudyError("a worker process of the study died (killed by the system when memory "
                         "ran out?): the finished cases are in the table; run the same "
                         "command again to run the others") from None
    except BaseException:
        _end_pool(pool)
        raise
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
        futures = {client.submit(run_case, *a, key=f"quelm-case-{uuid.uuid4().hex}-{c}",
                                 pure=False): c for c, a in zip(todo, args)}
        try:
            for f in as_completed(list(futures)):
                _report(progress, f, futures[f])
                check_stop()
        except BaseException:
            client.cancel(list(futures))
            client.run(stop_runs, os.path.dirname(os.path.abspath(args[0][0])))
            raise
        finally:
            client.cancel(list(futures))
