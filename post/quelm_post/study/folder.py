"""The study folder: the manifest and case decks, each case's result, the table."""

import csv
import fcntl
import io
import json
import numbers
import os
import re
import shutil

from ..numbers import format_number
from .common import (CSV_NAME, DECK, MANIFEST, MAX_CASES, RESULT, StudyError, doing, sha256,
                     write_atomic)
from .deck_edit import change_values, deck_lines, deck_value, read_positions
from .designs import design_cases
from .outcomes import outcome_names


LOCK = "study.lock"
FIGURES = "figures"
# What makes two studies the same study: a folder whose manifest differs in these is another's.
# The inputs are the content of every file the cases are made from (base deck, cases file).
IDENTITY = ("inputs", "parameters", "cases", "precision", "outcomes")
CASE_FOLDER = re.compile(r"case-\d{4,}")


def _fmt(v):
    if isinstance(v, numbers.Number) and not isinstance(v, bool):
        return format_number(v)
    return str(v)


def lock_folder(folder):
    """Takes the study folder for this process alone: an exclusive lock on its lock file, held
    until the returned file is closed (or the process ends). A folder another study holds is
    refused at once."""
    with doing("create the study folder", folder):
        os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, LOCK)
    with doing("open the lock file of the study folder", path):
        f = open(path, "a+")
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


def _same_value_twice(study, positions):
    """Refuses two parameter keys that name one field of the deck (rock.KX and its alias)."""
    seen = {}
    for p in study.parameters:
        for k in p.keys:
            pos = positions.get(k)
            if pos is None:
                continue
            line, first, last = pos
            if (line, first) in seen:
                other, ok = seen[(line, first)]
                raise StudyError(f'{study.shown}: parameters "{other}" ({ok}) and "{p.name}" '
                                 f"({k}) set one deck value (line {line}, columns "
                                 f"{first}-{last}): a deck value can follow one parameter only")
            seen[(line, first)] = (p.name, k)


def _identity(manifest):
    """The members of a manifest that make a study what it is; the input files by content
    alone, so that a study whose files moved with it resumes."""
    out = {k: manifest.get(k) for k in IDENTITY}
    inputs = manifest.get("inputs")
    if isinstance(inputs, dict):
        out["inputs"] = {k: v.get("sha256") if isinstance(v, dict) else v
                         for k, v in inputs.items()}
    return out


def _differences(old, new, folder):
    """What makes the study in the folder (manifest `old`) another than `new`, in words."""
    if not isinstance(old, dict) or old.get("format") != "quelm-study":
        return [f"its {MANIFEST} is not a study's"]
    if "inputs" not in old:
        return ["it was made by an earlier quelm-study, which kept no fingerprint of the "
                "files its cases were made from"]
    a, b = _identity(old), _identity(new)
    done = sum(1 for c in old.get("cases") or []
               if isinstance(c, dict) and
               os.path.exists(os.path.join(folder, str(c.get("id")), RESULT)))
    out = []
    for name, what in (("base_deck", "base deck"), ("cases_file", "cases file")):
        if (a["inputs"] or {}).get(name) != b["inputs"].get(name):
            out.append(f"the {what} {new['inputs'][name]['path']} has changed since the study "
                       f"began ({done} finished cases ran its earlier content)"
                       if name in new["inputs"] else f"it was made with a {what}")
    if a["parameters"] != b["parameters"]:
        out.append("its parameters or their deck values differ")
    if a["cases"] != b["cases"]:
        old_cases, new_cases = a["cases"] or [], b["cases"]
        diff = next((y["id"] for x, y in zip(old_cases, new_cases) if x != y), None)
        out.append(f"its design gives other cases from {diff} on" if diff else
                   f"its design gives {len(old_cases)} cases, not {len(new_cases)}")
    if a["precision"] != b["precision"]:
        out.append(f"it ran in {a['precision']} precision, not {b['precision']}")
    if a["outcomes"] != b["outcomes"]:
        out.append("its [outcomes] differ")
    return out


def clear_study(folder):
    """Removes what a study wrote in `folder` (manifest, table, figures, case folders), leaving
    any other file there."""
    for name in os.listdir(folder):
        p = os.path.join(folder, name)
        with doing("remove the earlier study", p):
            if name in (MANIFEST, CSV_NAME) and not os.path.isdir(p):
                os.remove(p)
            elif (name == FIGURES or CASE_FOLDER.fullmatch(name)) and os.path.isdir(p):
                shutil.rmtree(p)


def prepare(study, quelm, new_study=False, max_cases=MAX_CASES):
    """Writes the manifest and every case deck; returns the cases. A folder holding another
    study (other inputs, design, precision or outcomes) is refused, or with `new_study` cleared
    first. The caller holds the lock of the study folder."""
    with doing("read the base deck", study.deck_path):
        with open(study.deck_path, "rb") as f:
            data = f.read()
    deck = read_positions(study.deck_path, quelm, data)
    positions = {k: tuple(v) for k, v in deck["positions"].items()}
    _same_value_twice(study, positions)
    text = data.decode("latin-1")
    lines = deck_lines(text)
    base = {p.name: deck_value(lines, positions, p.keys[0]) for p in study.parameters}
    cases = design_cases(study, base, max_cases)
    decks = []
    for case_id, values, label in cases:
        changes = {k: values[p.name] for p in study.parameters for k in p.keys}
        try:
            decks.append(change_values(text, positions, changes))
        except StudyError as e:
            raise StudyError(f"{case_id}: {e}") from None
    inputs = {"base_deck": {"path": study.deck_path, "sha256": sha256(data)}}
    if study.kind == "cases":
        inputs["cases_file"] = {"path": study.cases_file, "sha256": sha256(study.cases_bytes)}
    manifest = {"format": "quelm-study", "version": 2, "base_deck": study.deck_path,
                "inputs": inputs, "design": study.kind, "precision": study.precision,
                "parameters": {p.name: p.keys for p in study.parameters},
                "units": {p.name: p.unit for p in study.parameters if p.unit},
                "outcomes": {"recovery_at_pv": study.recovery_pv,
                             "breakthrough_wor": study.breakthrough_wor},
                "cases": [{"id": c, "label": l, "values": v} for c, v, l in cases]}
    mpath = os.path.join(study.folder, MANIFEST)
    if new_study:
        clear_study(study.folder)
    old = None
    if os.path.exists(mpath):
        try:
            with open(mpath) as f:
                old = json.load(f)
        except (OSError, ValueError) as e:
            raise StudyError(f"{mpath}: unreadable ({e}): give --new-study to start afresh in "
                             "this folder, or give another folder") from None
    new = json.loads(json.dumps(manifest))
    if old is not None:
        why = _differences(old, new, study.folder)
        if why:
            raise StudyError(f"{study.folder} holds another study: {'; '.join(why)}: give "
                             "--new-study to remove its cases and start afresh in this folder, "
                             "or give another folder")
    if old != new:
        write_atomic(mpath, json.dumps(manifest, indent=1, sort_keys=True) + "\n")
    for (case_id, _, _), text_out in zip(cases, decks):
        d = os.path.join(study.folder, case_id)
        p = os.path.join(d, DECK)
        if not os.path.exists(os.path.join(d, RESULT)):
            with doing("write the case deck", p):
                os.makedirs(d, exist_ok=True)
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
