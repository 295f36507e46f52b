#!/usr/bin/env bash
# Soak: runs the examples (layered_xsection is the microbial cross-section) many times with a
# random fault each (SIGKILL or SIGTERM at a random moment, a full disk, or none), then checks
# what every run left: each output file ends on a whole record and is the start of the
# undisturbed run's file, OTNAM.TXT is whole once the report exists, the exit status and the
# message fit the fault, the results toolkit reads the folder (post/quelm-results tables), and
# a new run in the same folder either writes the undisturbed run's files byte for byte or, when
# the folder holds a restart deck, is refused at once leaving every file as it was.
# Then scripts/soak_study.py runs a small parameter study many times with a fault of the same
# kinds (to the study or to one of its runs) and resumes it until it completes: its table must
# then be the undisturbed study's byte for byte (see that file for what else it checks).
#
# Usage: scripts/soak.sh [N]   (N runs, default 200; needs a built quelm)
#   STUDY_RUNS=M studies (default 50; 0 for none), QUELM=path/to/quelm (default
#   build/default/quelm), SOAK_SEED=n (default: random),
#   SOAK_DIR=folder for the scratch runs (default: a new temporary folder, removed at the end).
# A full disk is a small tmpfs mounted for the run when the user may mount one (root);
# otherwise a file-size limit (ulimit -f, SIGXFSZ ignored). Not part of ctest: it takes
# minutes. Prints one line per fault kind and the totals; exits 1 when any check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QUELM=${QUELM:-$root/build/default/quelm}
[ -x "$QUELM" ] || { echo "soak: no quelm at $QUELM: build it first (scripts/example.sh)" >&2; exit 2; }
runs=${1:-200}
scratch=${SOAK_DIR:-}
made_scratch=0
if [ -z "$scratch" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelm-soak.XXXXXX")
  made_scratch=1
fi
status=0
/usr/bin/python3 - "$root" "$runs" "$scratch" "${SOAK_SEED:-}" <<'PY' || status=$?
import os, random, shutil, signal, subprocess, sys, time

root, runs, scratch, seed = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
quelm = os.environ["QUELM"]
seed = int(seed) if seed else random.randrange(1 << 30)
rng = random.Random(seed)
CASES = ["waterflood", "microbial_coreflood", "gascap", "microbial_core_double",
         "layered_xsection"]
SKIP = {"BE3.DAT", "results", "quelm.lock"}


def options(case):
    path = os.path.join(root, "examples", case, "options")
    return open(path).read().split() if os.path.exists(path) else []


def outputs(folder):
    """Every file the run wrote, by name, as bytes."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name not in SKIP and os.path.isfile(path) and not os.path.islink(path):
            found[name] = open(path, "rb").read()
    return found


def run(case, folder, limit_kib=None):
    """Starts quelm in `folder`, with a file-size limit when asked; its standard output and
    error go beside the folder (FOLDER.stdout, FOLDER.stderr), off a disk that may fill."""
    out = open(folder + ".stdout", "wb")
    err = open(folder + ".stderr", "wb")

    def limit():
        if limit_kib is not None:
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_kib * 1024, limit_kib * 1024))
    return subprocess.Popen([quelm] + options(case), cwd=folder, stdout=out, stderr=err,
                            preexec_fn=limit)


def can_mount():
    probe = os.path.join(scratch, "probe")
    os.makedirs(probe, exist_ok=True)
    ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                        capture_output=True).returncode == 0
    if ok:
        subprocess.run(["umount", probe], check=True)
    os.rmdir(probe)
    return ok


references = {}
for case in CASES:
    folder = os.path.join(scratch, "reference", case)
    os.makedirs(folder)
    shutil.copy(os.path.join(root, "examples", case, "BE3.DAT"), folder)
    start = time.monotonic()
    p = run(case, folder)
    if p.wait() != 0:
        sys.exit(f"soak: the undisturbed run of {case} failed: "
                 f"{open(folder + '.stderr').read()}")
    references[case] = (outputs(folder), time.monotonic() - start,
                        os.path.getsize(os.path.join(folder, "BE3.DAT")))

tmpfs = can_mount()
kinds = ["none", "SIGKILL", "SIGTERM", "disk full"]
figures = {k: {"runs": 0, "statuses": {}, "files": 0, "parsed": 0, "reruns": 0,
               "refused reruns": 0} for k in kinds}
failures = []


def fail(n, case, kind, what):
    failures.append(f"run {n} ({case}, {kind}): {what}")


def whole(data):
    return len(data) == 0 or data.endswith(b"\r\n")


for n in range(1, runs + 1):
    case = rng.choice(CASES)
    kind = rng.choice(kinds)
    expected, seconds, deck_size = references[case]
    folder = os.path.join(scratch, f"run{n:04d}")
    os.makedirs(folder)
    mounted = False
    limit_kib = None
    if kind == "disk full":
        total = deck_size + sum(len(v) for v in expected.values())
        size = rng.randrange(deck_size + 8192, total + 8192)
        if tmpfs:
            subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                           check=True)
            mounted = True
        else:
            limit_kib = max(1, (size - deck_size) // 1024 // 4)
    shutil.copy(os.path.join(root, "examples", case, "BE3.DAT"), folder)
    try:
        p = run(case, folder, limit_kib)
        if kind in ("SIGKILL", "SIGTERM"):
            time.sleep(rng.uniform(0.0, 1.2 * seconds))
            p.send_signal(signal.SIGKILL if kind == "SIGKILL" else signal.SIGTERM)
        code = p.wait()
        err = open(folder + ".stderr", errors="replace").read()
        # Everything is checked in a copy on the ordinary disk, where the toolkit can write.
        checked = os.path.join(scratch, f"checked{n:04d}")
        shutil.copytree(folder, checked, symlinks=True)
    finally:
        if mounted:
            subprocess.run(["umount", folder], check=True)
    f = figures[kind]
    f["runs"] += 1
    f["statuses"][code] = f["statuses"].get(code, 0) + 1
    allowed = {"none": {0}, "SIGKILL": {0, -signal.SIGKILL}, "SIGTERM": {0, 128 + signal.SIGTERM, -signal.SIGTERM},
               "disk full": {0, 1}}[kind]
    if code not in allowed:
        fail(n, case, kind, f"exit status {code}: {err.strip()}")
    if code == 1 and not (err.startswith("quelm: cannot ") and err.count("\n") == 1):
        fail(n, case, kind, f"message {err!r}")
    left = outputs(checked)
    partial = [name for name in left if name.endswith(".partial")]
    for name in partial:
        left.pop(name)
    if code != -signal.SIGKILL and partial:
        fail(n, case, kind, f"partial files left by a run that was not killed: {partial}")
    report = open(os.path.join(checked, "BE3.DAT"), errors="replace").readline()[:12].strip()
    for name, data in left.items():
        f["files"] += 1
        # A stopped run closes its report with the summary block of the step it stopped at.
        stopped_report = code == 128 + signal.SIGTERM and name == report
        if name not in expected:
            fail(n, case, kind, f"{name}: not a file of the undisturbed run")
        elif not whole(data):
            fail(n, case, kind, f"{name}: ends inside a record")
        elif not stopped_report and not expected[name].startswith(data):
            fail(n, case, kind, f"{name}: not the start of the undisturbed run's file")
    if report in left and left.get("OTNAM.TXT") != expected["OTNAM.TXT"]:
        fail(n, case, kind, "OTNAM.TXT is not whole while the report exists")
    if code == 0 and left != expected:
        fail(n, case, kind, "a run that ended well wrote other files than the undisturbed run")
    if report in left:
        t = subprocess.run([os.path.join(root, "post", "quelm-results"), "tables", checked],
                           capture_output=True, text=True)
        if t.returncode == 0:
            f["parsed"] += 1
        else:
            fail(n, case, kind, f"quelm-results tables: {t.stderr.strip()[-300:]}")
    # A new run in the folder the fault left.
    before = outputs(checked)
    again = subprocess.run([quelm] + options(case), cwd=checked, capture_output=True, text=True)
    after = outputs(checked)
    if "RESTAR3C.DAT" in before:
        f["refused reruns"] += 1
        if again.returncode != 1 or after != before or "RESTAR3C.DAT" not in again.stderr:
            fail(n, case, kind, f"the new run beside a restart deck: {again.returncode} "
                                f"{again.stderr.strip()}")
    else:
        f["reruns"] += 1
        if again.returncode != 0 or after != expected:
            fail(n, case, kind, f"the new run did not write the undisturbed files: "
                                f"{again.returncode} {again.stderr.strip()}")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(checked, ignore_errors=True)

full = "a tmpfs of random size" if tmpfs else "a random file-size limit"
print(f"soak: {runs} runs (seed {seed}), disk full by {full}")
for kind in kinds:
    f = figures[kind]
    statuses = ", ".join(f"{c}: {m}" for c, m in sorted(f["statuses"].items()))
    print(f"  {kind:9}: {f['runs']:4} runs (exit {statuses or '-'}), {f['files']} files checked, "
          f"{f['parsed']} folders read by the toolkit, {f['reruns']} new runs equal to the "
          f"undisturbed one, {f['refused reruns']} refused beside a restart deck")
print(f"  failures: {len(failures)}")
for line in failures[:50]:
    print("    " + line)
sys.exit(1 if failures else 0)
PY
study_runs=${STUDY_RUNS:-50}
if [ "$study_runs" -gt 0 ]; then
  /usr/bin/python3 "$root/scripts/soak_study.py" "$root" "$study_runs" "$scratch" \
    "${SOAK_SEED:-}" || status=1
fi
[ "$made_scratch" = 1 ] && rm -rf "$scratch"
exit "$status"
