"""Results toolkit of quelm: tables, figures and a ParaView series from a finished run folder."""

__version__ = "1.0.0"
from .api import load  # noqa: E402,F401
