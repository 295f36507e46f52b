"""The study share of scripts/soak.sh: a small parameter study (a grid of 6 cases on the
microbial cross-section, 2 workers) run once undisturbed for its reference table, then many
times with a random fault followed by resumes (the same command again) until it completes.

A fault is SIGKILL or SIGTERM to the quelm-study process group (the study, its pool workers)
or to one of its quelm runs at a random moment, or a full disk (a tmpfs under the study folder
shrunk to a random size when the user may mount one, as root; otherwise a random file-size
limit). A resume may get a fault of its own (at most three faults a trial); a resume gives
--retry-failed when a case's result is not ok (after a fault on one of its runs or the disk).

Checked at every attempt: the exit status fits the fault (0, 1 with a `quelm-study:` line
last, 143 after SIGTERM, -9 after SIGKILL), no traceback on stderr, no process of the study
left once it ended, every table left is read by quelm_post.load_study and each of its ok rows
is the reference row byte for byte (a row not ok only after a fault on a run or a full disk,
a case killed by a signal named in its message). At the end of a trial: results.csv is the
reference table byte for byte (the table holds no timing or path, so nothing is dropped), the
folder keeps no run folder or temporary file of an interrupted run, and the toolkit reads
every case's run.

Usage (from scripts/soak.sh): soak_study.py ROOT TRIALS SCRATCH [SEED]"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

root, trials, scratch = sys.argv[1], int(sys.argv[2]), sys.argv[3]
seed = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else random.randrange(1 << 30)
rng = random.Random(seed)
quelm = os.path.realpath(os.environ["QUELM"])
os.environ["QUELM"] = quelm  # the toolkit reads the runs with it, from any folder
sys.path.insert(0, os.path.join(root, "post"))
import quelm_post  # noqa: E402
from quelm_post.study import read_result  # noqa: E402

STUDY = """[study]
deck = "base.dat"
folder = "runs"

[[parameter]]
name = "KCLOG"
key = "microbial.KCLOG"
values = [0.1, 0.25, 1.0]

[[parameter]]
name = "PERMFAC"
key = "microbial.PERMFAC"
values = [15.0, 30.0]

[design]
kind = "grid"

[outcomes]
recovery_at_pv = [0.1]
breakthrough_wor = 0.015
"""
COMMAND = ["/usr/bin/python3", os.path.join(root, "post", "quelm-study"), "s.toml",
           "--no-plots", "--workers", "2"]
FAULTS = ["study SIGKILL", "study SIGTERM", "run SIGKILL", "run SIGTERM", "disk full"]
KINDS = ["none"] + FAULTS
LONGEST = 120  # seconds an attempt may take before it counts as hung


def make_trial(folder):
    os.makedirs(folder)
    shutil.copy(os.path.join(root, "examples", "layered_xsection", "BE3.DAT"),
                os.path.join(folder, "base.dat"))
    with open(os.path.join(folder, "s.toml"), "w") as f:
        f.write(STUDY)
    os.makedirs(os.path.join(folder, "runs"))


def processes_in(folder):
    """Pids of the processes whose working folder is inside `folder` (the study's runs and
    the toolkit's checks of them), with their program."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if cwd == folder or cwd.startswith(folder + os.sep):
            found[int(pid)] = exe
    return found


def start(folder, retry, limit_kib=None):
    def child():
        if limit_kib is not None:
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_kib * 1024, limit_kib * 1024))
    env = dict(os.environ, QUELM=quelm)
    return subprocess.Popen(COMMAND + (["--retry-failed"] if retry else []), cwd=folder,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                            preexec_fn=child, start_new_session=True)


def deliver(p, kind, runs, seconds):
    """Waits a random moment, then sends the fault's signal; returns whether it was sent
    while the study was still running."""
    # A run is sought within the first 80 % of the study, while its cases still run.
    share = 1.1 if kind.startswith("study") else 0.8
    time.sleep(rng.uniform(0.0, share * seconds))
    sig = signal.SIGKILL if kind.endswith("SIGKILL") else signal.SIGTERM
    if kind.startswith("study"):
        if p.poll() is not None:
            return False
        os.killpg(p.pid, sig)
        return True
    # A quelm run of the study: the first one seen from the chosen moment on.
    while p.poll() is None:
        running = [pid for pid, exe in processes_in(runs).items() if exe == quelm]
        if running:
            try:
                os.kill(rng.choice(running), sig)
                return True
            except ProcessLookupError:
                pass
        time.sleep(0.005)
    return False


def rows_of(text):
    """{case id: line} of a results table; the header under None."""
    lines = text.splitlines(keepends=True)
    return {None: lines[0], **{line.split(",", 1)[0]: line for line in lines[1:]}}


def mount(path, size):
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)


def remount(path, size):
    return subprocess.run(["mount", "-o", f"remount,size={size}", path],
                          capture_output=True).returncode == 0


def used(path):
    st = os.statvfs(path)
    return (st.f_blocks - st.f_bfree) * st.f_frsize


def can_mount(base):
    probe = os.path.join(base, "probe")
    os.makedirs(probe)
    ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                        capture_output=True).returncode == 0
    if ok:
        subprocess.run(["umount", probe], check=True)
    os.rmdir(probe)
    return ok


base = os.path.join(scratch, "study")
os.makedirs(base)
tmpfs = can_mount(base)

# The undisturbed study, timed, and the size of what it writes.
reference_dir = os.path.join(base, "reference")
make_trial(reference_dir)
began = time.monotonic()
p = start(reference_dir, False)
out, err = p.communicate()
seconds = time.monotonic() - began
if p.returncode != 0:
    sys.exit(f"soak: the undisturbed study failed: {err.decode(errors='replace')}")
reference = open(os.path.join(reference_dir, "runs", "results.csv"), "rb").read()
reference_rows = rows_of(reference.decode())
files = [os.path.join(d, n) for d, _, ns in os.walk(os.path.join(reference_dir, "runs"))
         for n in ns]
study_bytes = sum(os.path.getsize(f) for f in files)
largest_file = max(os.path.getsize(f) for f in files)

figures = {k: {"attempts": 0, "statuses": {}, "missed": 0, "tables": 0, "messages": {}}
           for k in KINDS}
totals = {"attempts": 0, "resumes": 0, "retries": 0, "equal": 0}
failures = []

for n in range(1, trials + 1):
    folder = os.path.join(base, f"trial{n:04d}")
    make_trial(folder)
    runs = os.path.join(folder, "runs")
    mounted = False
    if tmpfs:
        mount(runs, "64m")
        mounted = True
    first = rng.choice(KINDS)
    kind, faults, retry, attempt, done = first, 0, False, 0, False
    not_ok = set()  # the cases recorded not ok before the attempt

    def fail(what):
        failures.append(f"trial {n} ({first}), attempt {attempt} ({kind}): {what}")

    try:
        while attempt < 8:
            attempt += 1
            limit_kib = None
            if kind == "disk full":
                if mounted:
                    size = used(runs) + rng.randrange(4096, study_bytes + 4096)
                    if not remount(runs, size):
                        kind = "none"
                else:
                    limit_kib = rng.randrange(4, largest_file // 1024 + 2)
            p = start(folder, retry, limit_kib)
            sent = kind.startswith(("study", "run")) and deliver(p, kind, runs, seconds)
            try:
                out, err = p.communicate(timeout=LONGEST)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                out, err = p.communicate()
                fail(f"no end within {LONGEST} s")
                break
            if mounted and kind == "disk full":
                remount(runs, "64m")
            code, err = p.returncode, err.decode(errors="replace")
            f = figures[kind]
            f["attempts"] += 1
            f["statuses"][code] = f["statuses"].get(code, 0) + 1
            if kind.startswith(("study", "run")) and not sent:
                f["missed"] += 1
            totals["attempts"] += 1
            totals["resumes"] += attempt > 1
            totals["retries"] += retry
            allowed = {"none": {0}, "study SIGKILL": {0, -signal.SIGKILL},
                       "study SIGTERM": {0, 128 + signal.SIGTERM, -signal.SIGTERM},
                       "run SIGKILL": {0, 1}, "run SIGTERM": {0, 1},
                       "disk full": {0, 1}}[kind]
            last = err.strip().splitlines()[-1] if err.strip() else ""
            if code not in allowed:
                fail(f"exit status {code}: {last}")
            if "Traceback" in err:
                tb = err[err.index("Traceback"):].splitlines()
                fail("a traceback on stderr: " + " | ".join(
                    line.strip() for line in tb if line.strip().startswith("File") or
                    not line.startswith(" "))[-1500:])
            if code == 1 and not last.startswith("quelm-study: "):
                fail(f"exit status 1 without a quelm-study message last: {last!r}")
            if code == 1:
                said = re.sub(r"\.run-[0-9a-f]+", ".run-ID", last.replace(folder, "TRIAL"))
                said = re.sub(r"\d+", "N", said)[:110]
                f["messages"][said] = f["messages"].get(said, 0) + 1
            # The processes of the study end with it (the runs with their workers).
            end = time.monotonic() + 5
            while processes_in(runs) and time.monotonic() < end:
                time.sleep(0.05)
            left = processes_in(runs)
            if left:
                fail(f"processes left running in the study folder: {left}")
                for pid in left:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            table_path = os.path.join(runs, "results.csv")
            bad = set()
            if os.path.exists(table_path):
                table = open(table_path, "rb").read().decode()
                try:
                    quelm_post.load_study(runs)
                    f["tables"] += 1
                except Exception as e:  # any failure of the toolkit is a finding
                    fail(f"load_study: {type(e).__name__}: {e}")
                rows = rows_of(table)
                if rows[None] != reference_rows[None]:
                    fail("the table's header is not the reference's")
                for case, line in rows.items():
                    if case is None or line == reference_rows.get(case):
                        continue
                    bad.add(case)
                    if case in not_ok and ",ok," not in line:
                        continue  # not ok since an earlier fault, and not yet run again
                    if kind not in ("run SIGKILL", "run SIGTERM", "disk full") or ",ok," in line:
                        fail(f"{case}: {line.strip()[:200]} is not the reference row")
                    elif kind == "run SIGKILL" and "killed by SIGKILL" not in line \
                            and "unreadable" not in line:
                        fail(f"{case}: a run killed by SIGKILL recorded as {line.strip()[:200]}")
                if kind.startswith("run") and len(bad - not_ok) > 1:
                    fail(f"{sorted(bad - not_ok)} not ok after one run was signalled")
            if code == 0:
                done = True
                break
            # The cases recorded not ok, from their results: a full disk may have kept the
            # table from being written.
            not_ok = {c for c in os.listdir(runs) if (c.startswith("case-") and
                      (read_result(runs, c) or {"status": "ok"})["status"]
                      != "ok")}
            retry = bool(not_ok)
            if faults < 2 and rng.random() < 0.5:
                kind = rng.choice(FAULTS)
                faults += 1
            else:
                kind = "none"
        if not done:
            fail("the study did not complete")
        else:
            final = open(os.path.join(runs, "results.csv"), "rb").read()
            if final == reference:
                totals["equal"] += 1
            else:
                fail("the completed table is not the reference table")
            leftovers = [os.path.relpath(os.path.join(d, x), runs)
                         for d, ds, ns in os.walk(runs) for x in ds + ns
                         if x.startswith(".run-") or ".tmp-" in x or x.endswith(".partial")]
            if leftovers:
                fail(f"left from interrupted runs: {leftovers[:5]}")
            study = quelm_post.load_study(runs)
            for case in study.table.index:
                try:
                    study.run(case)
                except Exception as e:  # any failure of the toolkit is a finding
                    fail(f"{case}: the toolkit cannot read the run: {e}")
    finally:
        if mounted:
            subprocess.run(["umount", runs], check=True)
    shutil.rmtree(folder, ignore_errors=True)

full = "a tmpfs shrunk to a random size" if tmpfs else "a random file-size limit"
print(f"soak: {trials} studies of 6 cases (seed {seed}; undisturbed {seconds:.1f} s), "
      f"{totals['attempts']} attempts: {totals['resumes']} resumes "
      f"({totals['retries']} with --retry-failed); disk full by {full}")
for kind in KINDS:
    f = figures[kind]
    statuses = ", ".join(f"{c}: {m}" for c, m in sorted(f["statuses"].items()))
    missed = f", {f['missed']} ended before the signal" if kind.startswith(("study", "run")) else ""
    print(f"  {kind:13}: {f['attempts']:4} attempts (exit {statuses or '-'}{missed}), "
          f"{f['tables']} tables read by the toolkit")
    for said, times in sorted(f["messages"].items(), key=lambda m: -m[1]):
        print(f"      {times:3} x {said}")
print(f"  {totals['equal']} completed tables equal to the undisturbed one byte for byte; "
      f"failures: {len(failures)}")
for line in failures[:50]:
    print("    " + line)
sys.exit(1 if failures else 0)
