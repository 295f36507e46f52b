"""quelm-study on a Dask cluster of two workers on the loopback interface: the same table and
case folders as the local pool, and no case lost when a worker is killed half way."""

import json
import os
import signal
import subprocess
import threading
import time

import pytest

from conftest import ROOT
from quelm_post import study as st

distributed = pytest.importorskip("distributed")

COREFLOOD = os.path.join(ROOT, "examples", "microbial_coreflood", "BE3.DAT")
STUDY = f"""
[study]
deck = "{COREFLOOD}"
[[parameter]]
key = "microbial.KCLOG"
low = 0.1
high = 2.0
scale = "log"
[[parameter]]
key = "periods[1].wells[0].CINJ[0]"
low = 2.0
high = 20.0
[design]
kind = "latin-hypercube"
samples = 20
seed = 3
"""


def start(args, env, log):
    return subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def stop(p):
    if p.poll() is None:
        os.killpg(p.pid, signal.SIGKILL)
    p.wait(timeout=10)


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError(f"no {what} within {seconds} s")


def listing(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, files in os.walk(folder) for f in files)


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two single-thread workers on 127.0.0.1; stopped after the test."""
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "post"))
    sched_file = tmp_path / "scheduler.json"
    log = open(tmp_path / "dask.log", "w")
    procs = []
    try:
        procs.append(start(["dask-scheduler", "--host", "127.0.0.1", "--port", "0",
                            "--no-dashboard", "--scheduler-file", str(sched_file)], env, log))
        wait_for(sched_file.exists, 30, "scheduler file")
        wait_for(lambda: json.loads(sched_file.read_text() or "{}").get("address"), 30,
                 "scheduler address")
        address = json.loads(sched_file.read_text())["address"]
        workers = [start(["dask-worker", address, "--host", "127.0.0.1", "--nthreads", "1",
                          "--no-nanny", "--no-dashboard", "--death-timeout", "30"], env, log)
                   for _ in range(2)]
        procs += workers
        with distributed.Client(address, timeout=30) as c:
            c.wait_for_workers(2, timeout=30)
        yield address, workers
    finally:
        for p in reversed(procs):
            stop(p)
        log.close()


def test_dask_cluster_gives_the_local_table_and_loses_no_case_to_a_killed_worker(
        quelm, tmp_path, cluster):
    address, workers = cluster
    path = tmp_path / "s.toml"
    path.write_text(STUDY)
    st.run_study(str(path), workers=2, folder=str(tmp_path / "local"), quelm=quelm,
                 stream=None, plots=False)

    # Slower runs, so that a worker dies with cases done and cases still to come.
    slow = tmp_path / "quelm-slow"
    slow.write_text(f'#!/bin/sh\n[ $# -eq 0 ] && sleep 0.15\nexec {quelm} "$@"\n')
    slow.chmod(0o755)
    remote = tmp_path / "dask"
    done = []
    t = threading.Thread(target=lambda: done.append(st.run_study(
        str(path), scheduler=address, folder=str(remote), quelm=str(slow), stream=None,
        plots=False)))
    t.start()
    try:
        wait_for(lambda: len(list(remote.glob("case-*/result.json"))) >= 4, 60,
                 "four results")
        os.kill(workers[0].pid, signal.SIGKILL)
        t.join(timeout=120)
    finally:
        t.join(timeout=120)
    assert done, "the study on the cluster did not finish"
    assert workers[0].wait(timeout=10) == -signal.SIGKILL
    assert len(list(remote.glob("case-*/result.json"))) == 20
    local_csv = (tmp_path / "local" / "results.csv").read_text()
    assert (remote / "results.csv").read_text() == local_csv
    assert local_csv.count("\ncase-") == 20 and ",ok," in local_csv
    assert listing(remote) == listing(tmp_path / "local")
