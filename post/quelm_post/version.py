"""The version of the toolkit: the program's, set once by project(quelm VERSION ...) in the
top-level CMakeLists.txt. An installed package holds it in _version.py, written at build time;
run from a source tree, it is read from the CMakeLists.txt of that tree."""

import os
import re

CMAKE_PROJECT = re.compile(r"^\s*project\s*\(\s*quelm\s+VERSION\s+([0-9][0-9.]*)\b",
                           re.IGNORECASE | re.MULTILINE)


def read_cmake_version(path):
    """The x.y.z of project(quelm VERSION x.y.z ...) in the CMakeLists.txt at `path`."""
    with open(path, encoding="utf-8") as f:
        m = CMAKE_PROJECT.search(f.read())
    if not m:
        raise RuntimeError(f"{path}: no project(quelm VERSION x.y.z) line")
    return m.group(1)


def toolkit_version():
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        pass
    tree = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    try:
        return read_cmake_version(os.path.join(tree, "CMakeLists.txt"))
    except (OSError, RuntimeError):
        return "unknown"
