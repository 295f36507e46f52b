"""Parameter studies: one base deck, values changed in place per case, every case run in its own
folder (a local pool of processes or a Dask cluster), outcomes gathered into one table.

Layout of a study folder:
  study.lock          held (flock) by the study that runs in the folder
  study.json          the cases of the design and the SHA-256 of its input files (checked
                      again when a study resumes)
  case-0001/          BE3.DAT of the case, the outputs of its run, result.json when done
  results.csv         parameters and outcomes of every case, sorted by case id
  figures/<outcome>.png
"""

from ..run import RunRecords  # noqa: F401
from .cli import main, run_study  # noqa: F401
from .common import CSV_NAME, DECK, DESIGNS, MANIFEST, RESULT, StudyError  # noqa: F401
from .deck_edit import (change_values, deck_lines, deck_value, number_text,  # noqa: F401
                        read_positions)
from .designs import design_cases  # noqa: F401
from .execution import run_case  # noqa: F401
from .folder import gather, lock_folder, prepare, read_result  # noqa: F401
from .outcomes import outcome_names, outcomes  # noqa: F401
from .studyfile import Parameter, Study  # noqa: F401
