"""The package version comes from project(quelm VERSION x.y.z) in ../CMakeLists.txt, the one
place it is set; the build writes it into the built package as quelm_post/_version.py, with the
source tree it was built from (so that an installed toolkit finds that tree's build of quelm).

Nothing here imports the package: its __init__ needs NumPy and pandas, and reading a run needs
the quelm binary, which a fresh clone has not built yet. version.py is loaded by its path."""

import os
import runpy

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(HERE)
# The functions of quelm_post/version.py, run as a file of its own.
version_py = runpy.run_path(os.path.join(HERE, "quelm_post", "version.py"))


class BuildWithVersion(build_py):
    def run(self):
        super().run()
        path = os.path.join(self.build_lib, "quelm_post", "_version.py")
        with open(path, "w") as f:
            f.write(version_py["version_file_text"](self.distribution.get_version(), TREE))


setup(version=version_py["read_cmake_version"](os.path.join(TREE, "CMakeLists.txt")),
      cmdclass={"build_py": BuildWithVersion})
