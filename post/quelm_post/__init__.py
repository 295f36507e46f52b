"""Results toolkit of quelm: tables, figures and a ParaView series from a finished run folder."""

from .api import load  # noqa: F401
from .version import toolkit_version

__version__ = toolkit_version()


def load_study(folder):
    """The study folder `folder` (written by quelm-study): its cases' parameters and outcomes as
    one pandas DataFrame, each case's run loaded when asked for. See quelm_post.study.results."""
    from .study.results import load_study as load_study_folder
    return load_study_folder(folder)

