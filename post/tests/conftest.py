"""Fixtures: the bundled examples run once per session in scratch folders."""

import os
import shutil
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "post"))

from quelm_post.run import RunRecords, find_quelm  # noqa: E402

EXAMPLES = ["waterflood", "microbial_coreflood", "gascap", "layered_xsection"]
# Decks of bench/ run beside the examples: the quarter five-spot has rows along y.
BENCH_DECKS = ["fivespot"]


@pytest.fixture(scope="session")
def quelm():
    path = find_quelm()
    os.environ["QUELM"] = path
    return path


@pytest.fixture(scope="session")
def runs(quelm, tmp_path_factory):
    """{example name: RunRecords} of every bundled example, run in a scratch copy."""
    out = {}
    for folder, name in [("examples", n) for n in EXAMPLES] + [("bench", n) for n in BENCH_DECKS]:
        d = tmp_path_factory.mktemp(name)
        shutil.copy(os.path.join(ROOT, folder, name, "BE3.DAT"), d)
        p = subprocess.run([quelm], cwd=d, capture_output=True, text=True)
        assert p.returncode == 0, p.stderr
        out[name] = RunRecords(str(d))
    return out


@pytest.fixture(scope="session")
def loaded(runs):
    """{example name: the run loaded through the API}."""
    import quelm_post
    return {name: quelm_post.load(run.dir) for name, run in runs.items()}
