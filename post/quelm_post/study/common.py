"""Names and helpers every part of a study shares."""

import os
import uuid

DECK = "BE3.DAT"
RESULT = "result.json"
MANIFEST = "study.json"
CSV_NAME = "results.csv"
DESIGNS = ("grid", "one-at-a-time", "latin-hypercube", "cases")


class StudyError(Exception):
    """A study file, a base deck or a study folder that cannot be used."""


def write_atomic(path, text):
    """Writes `text` to `path` through a temporary file in the same folder, so that a reader
    sees the old file or the whole new one, never a part."""
    tmp = f"{path}.tmp-{uuid.uuid4().hex}"
    with open(tmp, "w") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)
