"""The toolkit installed with pip into a fresh virtual environment that sees Debian's packages,
from a source tree that has not been built: both console scripts start and report the version
set in the top-level CMakeLists.txt without the quelm binary, a command that needs it says in
one line how to point to it, and it is found once the tree is built."""

import os
import re
import shutil
import subprocess

from conftest import ROOT


def test_pip_install_in_an_unbuilt_tree_starts_without_the_binary(tmp_path, runs, quelm):
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        version = re.search(r"project\(quelm VERSION (\S+)", f.read()).group(1)
    # A copy of the tree's two inputs, so the build leaves nothing in the worktree.
    src = tmp_path / "src"
    shutil.copytree(os.path.join(ROOT, "post"), src / "post",
                    ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__"))
    shutil.copy(os.path.join(ROOT, "CMakeLists.txt"), src)
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)],
                   check=True)
    # No QUELM and no quelm on PATH, while pip builds and while the scripts run.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "QUELM")}
    env["PATH"] = f"{venv / 'bin'}:/usr/bin:/bin"
    assert shutil.which("quelm", path=env["PATH"]) is None
    p = subprocess.run([str(venv / "bin" / "pip"), "install", "-q", "--no-build-isolation",
                        "--no-deps", str(src / "post")], capture_output=True, text=True, env=env)
    assert p.returncode == 0, p.stderr

    def run(*args, **extra):
        return subprocess.run(list(args), capture_output=True, text=True, cwd=tmp_path,
                              env={**env, **extra})

    for script in ("quelm-results", "quelm-study"):
        h = run(script, "--help")
        assert h.returncode == 0 and h.stdout.startswith(f"usage: {script}"), h.stderr
        v = run(script, "--version")
        assert v.returncode == 0 and v.stdout.strip() == f"{script} {version}", v.stderr
    # The installed package is the one imported, not the source tree; importing every module
    # needs no binary.
    where = run(str(venv / "bin" / "python"), "-c", "import quelm_post, quelm_post.plots, "
                "quelm_post.report, quelm_post.study; print(quelm_post.__file__)")
    assert where.returncode == 0 and where.stdout.startswith(str(venv)), where.stderr
    # A command that needs the binary: one line saying how to point to it.
    folder = runs["waterflood"].dir
    for extra, says in [({}, "cannot find the quelm binary: set QUELM to it or to its build "
                             f"folder (QUELM=.../build/default), put quelm on PATH, or build it "
                             f"in {src} (scripts/example.sh)"),
                        ({"QUELM": str(tmp_path)}, f"QUELM={tmp_path}: no quelm binary there")]:
        p = run("quelm-results", "tables", folder, "-o", str(tmp_path / "t"), **extra)
        assert p.returncode == 1 and len(p.stderr.splitlines()) == 1, p.stderr
        assert p.stderr.startswith(f"quelm-results: {says}"), p.stderr
    # QUELM naming a build folder, and the build of the tree the package was installed from.
    for extra in ({"QUELM": os.path.dirname(quelm)}, {}):
        if not extra:
            os.makedirs(src / "build" / "default")
            os.symlink(quelm, src / "build" / "default" / "quelm")
        p = run("quelm-results", "tables", folder, "-o", str(tmp_path / "t"), **extra)
        assert p.returncode == 0 and p.stdout.startswith(str(tmp_path / "t")), p.stderr
