"""The package version comes from project(quelm VERSION x.y.z) in ../CMakeLists.txt, the one
place it is set; the build writes it into the built package as quelm_post/_version.py."""

import os

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))


def cmake_version():
    import sys
    sys.path.insert(0, HERE)
    from quelm_post.version import read_cmake_version
    return read_cmake_version(os.path.join(os.path.dirname(HERE), "CMakeLists.txt"))


class BuildWithVersion(build_py):
    def run(self):
        super().run()
        path = os.path.join(self.build_lib, "quelm_post", "_version.py")
        with open(path, "w") as f:
            f.write(f'VERSION = "{self.distribution.get_version()}"\n')


setup(version=cmake_version(), cmdclass={"build_py": BuildWithVersion})
