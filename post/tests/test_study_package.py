"""The toolkit installed with pip into a fresh virtual environment that sees Debian's packages:
both console scripts work and report the version set in the top-level CMakeLists.txt."""

import os
import re
import shutil
import subprocess

from conftest import ROOT


def test_pip_install_gives_working_console_scripts_with_the_cmake_version(tmp_path):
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
    p = subprocess.run([str(venv / "bin" / "pip"), "install", "-q", "--no-build-isolation",
                        "--no-deps", str(src / "post")], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    for script in ("quelm-results", "quelm-study"):
        exe = str(venv / "bin" / script)
        h = subprocess.run([exe, "--help"], capture_output=True, text=True, cwd=tmp_path, env=env)
        assert h.returncode == 0 and h.stdout.startswith(f"usage: {script}"), h.stderr
        v = subprocess.run([exe, "--version"], capture_output=True, text=True, cwd=tmp_path,
                           env=env)
        assert v.returncode == 0 and v.stdout.strip() == f"{script} {version}", v.stderr
    # The installed package is the one imported, not the source tree.
    where = subprocess.run([str(venv / "bin" / "python"), "-c",
                            "import quelm_post; print(quelm_post.__file__)"], cwd=tmp_path,
                           env=env, capture_output=True, text=True, check=True).stdout
    assert where.startswith(str(venv))
