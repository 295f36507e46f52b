"""The version of the toolkit: the program's, set once by project(quelm VERSION ...) in the
top-level CMakeLists.txt. An installed package holds it in _version.py, written at build time
with the source tree it was built from; run from a source tree, it is read from the
CMakeLists.txt of that tree. This module imports nothing of the package (setup.py loads it by
its path)."""

import os
import re

CMAKE_PROJECT = re.compile(r"^\s*project\s*\(\s*quelm\s+VERSION\s+([0-9][0-9.]*)\b",
                           re.IGNORECASE | re.MULTILINE)
# The source tree holding this package when it is run without installing.
_HERE_TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_cmake_version(path):
    """The x.y.z of project(quelm VERSION x.y.z ...) in the CMakeLists.txt at `path`."""
    with open(path, encoding="utf-8") as f:
        m = CMAKE_PROJECT.search(f.read())
    if not m:
        raise RuntimeError(f"{path}: no project(quelm VERSION x.y.z) line")
    return m.group(1)


def version_file_text(version, tree):
    """The text of the _version.py that the build writes into the installed package."""
    return f"VERSION = {version!r}\nSOURCE_TREE = {tree!r}\n"


def toolkit_version():
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        pass
    try:
        return read_cmake_version(os.path.join(_HERE_TREE, "CMakeLists.txt"))
    except (OSError, RuntimeError):
        return "unknown"


def source_tree():
    """The source tree of the toolkit: the one it was installed from, or the one it runs in."""
    try:
        from ._version import SOURCE_TREE
        return SOURCE_TREE
    except ImportError:
        return _HERE_TREE
