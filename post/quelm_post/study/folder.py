"""The study folder: the manifest and case decks, each case's result, the table."""

import csv
import io
import json
import math
import os

from .common import CSV_NAME, DECK, MANIFEST, RESULT, StudyError, write_atomic
from .deck_edit import change_values, deck_lines, deck_value, read_positions
from .designs import design_cases
from .outcomes import outcome_names


def _fmt(v):
    if isinstance(v, float):
        return "" if math.isnan(v) else repr(v)
    return str(v)


def prepare(study, quelm):
    """Writes the manifest and every case deck; returns the cases."""
    base_dir = os.path.dirname(os.path.abspath(study.deck_path))
    if not os.path.isfile(study.deck_path):
        raise StudyError(f"{study.deck_path}: no such deck")
    if os.path.basename(study.deck_path) != DECK:
        raise StudyError(f"{study.deck_path}: the base deck must be named {DECK}")
    deck = read_positions(base_dir, quelm)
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
                "parameters": {p.name: p.keys for p in study.parameters},
                "cases": [{"id": c, "label": l, "values": v} for c, v, l in cases]}
    os.makedirs(study.folder, exist_ok=True)
    mpath = os.path.join(study.folder, MANIFEST)
    if os.path.exists(mpath):
        with open(mpath) as f:
            old = json.load(f)
        if old != json.loads(json.dumps(manifest)):
            raise StudyError(f"{study.folder} holds another study (its {MANIFEST} differs): "
                             "choose another folder or remove it")
    else:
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
    header = (["case", "label"] + [p.name for p in study.parameters] +
              ["status", "exit_status", "message"] + names)
    rows = []
    for case_id, values, label in sorted(cases):
        r = read_result(study.folder, case_id)
        if r is None:
            continue
        rows.append([case_id, label] + [values[p.name] for p in study.parameters] +
                    [r["status"], r["exit_status"], r["message"]] +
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
