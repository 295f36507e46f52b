"""The study folder: the manifest and case decks, each case's result, the table."""

import csv
import fcntl
import io
import json
import numbers
import os

from ..numbers import format_number
from .common import CSV_NAME, DECK, MANIFEST, RESULT, StudyError, write_atomic
from .deck_edit import change_values, deck_lines, deck_value, read_positions
from .designs import design_cases
from .outcomes import outcome_names


LOCK = "study.lock"
# What makes two studies the same study: a folder whose manifest differs in these is another's.
IDENTITY = ("base_deck", "parameters", "cases", "precision")


def _fmt(v):
    if isinstance(v, numbers.Number) and not isinstance(v, bool):
        return format_number(v)
    return str(v)


def lock_folder(folder):
    """Takes the study folder for this process alone: an exclusive lock on its lock file, held
    until the returned file is closed (or the process ends). A folder another study holds is
    refused at once."""
    os.makedirs(folder, exist_ok=True)
    f = open(os.path.join(folder, LOCK), "a+")
    try:
        fcntl.flock(f.fileno(), fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        f.seek(0)
        holder = f.read().strip()
        f.close()
        who = f" (process {holder})" if holder.isdigit() else ""
        raise StudyError(f"{folder}: another quelm-study{who} is running in this folder: "
                         "wait for it to end, or give another folder") from None
    f.seek(0)
    f.truncate()
    f.write(f"{os.getpid()}\n")
    f.flush()
    return f


def prepare(study, quelm):
    """Writes the manifest and every case deck; returns the cases. The caller holds the lock
    of the study folder."""
    deck = read_positions(study.deck_path, quelm)
    positions = {k: tuple(v) for k, v in deck["positions"].items()}
    with open(study.deck_path, newline="", encoding="latin-1") as f:
        text = f.read()
    lines = deck_lines(text)
    base = {p.name: deck_value(lines, positions, p.keys[0]) for p in study.parameters}
    cases = design_cases(study, base)
    decks = []
    for case_id, values, label in cases:
        changes = {k: values[p.name] for p in study.parameters for k in p.keys}
        try:
            decks.append(change_values(text, positions, changes))
        except StudyError as e:
            raise StudyError(f"{case_id}: {e}") from None
    manifest = {"format": "quelm-study", "version": 1, "base_deck": study.deck_path,
                "design": study.kind, "precision": study.precision,
                "parameters": {p.name: p.keys for p in study.parameters},
                "units": {p.name: p.unit for p in study.parameters if p.unit},
                "cases": [{"id": c, "label": l, "values": v} for c, v, l in cases]}
    os.makedirs(study.folder, exist_ok=True)
    mpath = os.path.join(study.folder, MANIFEST)
    if os.path.exists(mpath):
        try:
            with open(mpath) as f:
                old = json.load(f)
        except (OSError, ValueError) as e:
            raise StudyError(f"{mpath}: unreadable ({e}): remove the folder or give "
                             "another") from None
        new = json.loads(json.dumps(manifest))
        if isinstance(old, dict):
            old.setdefault("precision", "single")  # a study folder from before the option
        if not isinstance(old, dict) or any(old.get(k) != new[k] for k in IDENTITY):
            raise StudyError(f"{study.folder} holds another study (its {MANIFEST} differs): "
                             "choose another folder or remove it")
    if not os.path.exists(mpath) or old != new:
        write_atomic(mpath, json.dumps(manifest, indent=1, sort_keys=True) + "\n")
    for (case_id, _, _), text_out in zip(cases, decks):
        d = os.path.join(study.folder, case_id)
        os.makedirs(d, exist_ok=True)
        p = os.path.join(d, DECK)
        if not os.path.exists(os.path.join(d, RESULT)):
            with open(p, "w", newline="", encoding="latin-1") as f:
                f.write(text_out)
    return cases


def read_result(folder, case_id):
    try:
        with open(os.path.join(folder, case_id, RESULT)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def gather(study, cases):
    """The table of every case with a result: parameters, then outcomes; sorted by case id."""
    names = outcome_names(study.recovery_pv)
    header = (["case", "label", "precision"] + [p.name for p in study.parameters] +
              ["status", "exit_status", "message", "warnings"] + names)
    rows = []
    for case_id, values, label in sorted(cases):
        r = read_result(study.folder, case_id)
        if r is None:
            continue
        rows.append([case_id, label, r.get("precision", "single")] +
                    [values[p.name] for p in study.parameters] +
                    [r["status"], r["exit_status"], r["message"], r.get("warnings", "")] +
                    [r.get(n, float("nan")) for n in names])
    write_atomic(os.path.join(study.folder, CSV_NAME), _csv_text(header, rows))
    return header, rows


def _csv_text(header, rows):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerow(header)
    for r in rows:
        w.writerow([_fmt(v) for v in r])
    return buf.getvalue()
