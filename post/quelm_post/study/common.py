"""Names and helpers every part of a study shares."""

import contextlib
import hashlib
import os
import uuid

DECK = "BE3.DAT"
RESULT = "result.json"
MANIFEST = "study.json"
CSV_NAME = "results.csv"
DESIGNS = ("grid", "one-at-a-time", "latin-hypercube", "cases")
# The largest design run without being asked for more (quelm-study --max-cases N): a typing
# slip such as samples = 100000000000 is refused before a case is drawn or a folder made.
MAX_CASES = 10000


class StudyError(Exception):
    """A study file, a base deck or a study folder that cannot be used."""


def os_message(e, doing, path=None):
    """"PATH: cannot DOING: REASON" of an OSError, naming the file it was about."""
    where = path or e.filename or "?"
    return f"{where}: cannot {doing}: {e.strerror or e}"


@contextlib.contextmanager
def doing(what, path=None):
    """Turns an OSError of the block into a StudyError naming the path and what was being
    done (a full disk, a folder without write permission)."""
    try:
        yield
    except OSError as e:
        raise StudyError(os_message(e, what, path)) from None


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write_atomic(path, text):
    """Writes `text` to `path` through a temporary file in the same folder, so that a reader
    sees the old file or the whole new one, never a part. A failure names `path` itself."""
    tmp = f"{path}.tmp-{uuid.uuid4().hex}"
    try:
        with open(tmp, "w") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except OSError as e:
        with contextlib.suppress(OSError):
            os.remove(tmp)
        raise StudyError(os_message(e, "write", path)) from None
