"""Outputs of a run that was stopped (killed, or out of disk) end inside a record: the toolkit
reads them up to their last whole record and says where they end; the study runner's strict
reading still refuses them."""

import os
import shutil
import subprocess

import pytest

import quelm_post
from quelm_post.records import CutShort, read_lines
from quelm_post.run import layouts, read_report, read_summary_table

from conftest import ROOT


def cut_copy(run, tmp_path, path, line, chars):
    """A copy of the run folder whose file `path` ends `chars` characters into line index
    `line` (0: at the end of the line before it)."""
    folder = tmp_path / "cut"
    shutil.copytree(run.dir, folder)
    lines = read_lines(path)
    text = "".join(l + "\r\n" for l in lines[:line]) + lines[line][:chars]
    target = folder / os.path.basename(path)
    target.write_bytes(text.encode("latin-1"))
    return folder, str(target)


def last_index(lines, test):
    return max(i for i, l in enumerate(lines) if test(l))


def test_report_cut_inside_each_kind_of_record_keeps_the_whole_ones(runs, tmp_path):
    run = runs["microbial_coreflood"]
    full = run.report
    lines = read_lines(run.report_path)
    lay = layouts()
    heading = last_index(lines, lambda l: l in lay.MAP_BY_HEADING)
    block = last_index(lines, lambda l: l.startswith(lay.BLOCK_START))
    well = last_index(lines, lambda l: l.startswith(lay.WELL_START))
    end = last_index(lines, lambda l: l.strip())  # the closing line of the report
    kind = lay.MAP_BY_HEADING[lines[heading]]
    # (line index of the cut, characters kept of it, where the cut record begins, what it is,
    #  the entries and well reports that stay whole; None: not compared)
    cases = [
        (heading + 4, 13, heading + 1, f"the {kind.label} map", len(full.entries), len(full.wells)),
        (block + 2, 0, block, "a summary block", len(full.entries) - 1, len(full.wells)),
        (well + 4, 30, well - 2, "a well report", None, len(full.wells) - 1),
        (end, 20, end + 1, "a record", len(full.entries), len(full.wells)),
    ]
    for n, (line, chars, begins, what, entries, wells) in enumerate(cases):
        cut_dir = tmp_path / str(n)
        folder, path = cut_copy(run, cut_dir, run.report_path, line, chars)
        notes = []
        rep = read_report(path, run.shape, notes)
        assert notes == [f"{path} ends early, inside {what} that begins at line {begins} (the "
                         f"run was stopped or its disk was full): read up to line {begins - 1}, "
                         f"its last whole record"], what
        assert len(rep.wells) == wells and rep.wells == full.wells[:wells], what
        if entries is not None:
            assert [e.values for e in rep.entries] == [e.values for e in full.entries[:entries]]
            for got, want in zip(rep.entries, full.entries):
                cut_map = what.startswith("the ") and got is rep.entries[-1]
                assert got.maps == ({k: v for k, v in want.maps.items() if k != kind.name}
                                    if cut_map else want.maps), what
        # Without a list for the notes (the study runner) the file is refused.
        with pytest.raises(CutShort, match=rf"line {begins}: the file ends early, inside {what}"):
            read_report(path, run.shape)


def test_summary_table_and_snapshot_cut_short(runs, tmp_path):
    run = runs["microbial_coreflood"]
    heading = layouts().SUMMARY_HEADING_LINES
    for line, chars, rows in [(heading + 4, 20, 4), (0, 0, 0), (3, 10, 0)]:
        d = tmp_path / f"{line}"
        _, path = cut_copy(run, d, run.summary_path, line, chars)
        notes = []
        assert read_summary_table(path, notes) == run.summary[:rows]
        what = "a line of the summary table" if rows else "the heading of the summary table"
        assert len(notes) == 1 and f"ends early, inside {what}" in notes[0]
    # The last snapshot cut short: the others are read, and the note names it.
    last = run.snapshots[-1][1]
    folder, path = cut_copy(run, tmp_path / "snap", os.path.join(run.dir, last), 2, 9)
    loaded = quelm_post.load(folder)
    assert loaded.snapshots["SNAPSHOT"].max() == len(run.snapshots) - 1
    assert loaded.notes == [f"{path} ends early, inside the oil saturations of the snapshot that "
                            f"begins at line 1 (the run was stopped or its disk was full): nothing "
                            f"of it was read"]


def test_command_line_and_page_show_the_note(runs, tmp_path):
    run = runs["waterflood"]
    lines = read_lines(run.report_path)
    block = last_index(lines, lambda l: l.startswith(layouts().BLOCK_START))
    folder, path = cut_copy(run, tmp_path, run.report_path, block + 1, 25)
    script = os.path.join(ROOT, "post", "quelm-results")
    p = subprocess.run([script, "report", str(folder)], capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    assert p.stderr.startswith(f"quelm-results: warning: {path} ends early, inside a summary "
                               f"block that begins at line {block}")
    with open(p.stdout.strip(), encoding="utf-8") as f:
        assert "Cut short:" in f.read()
    blocks = sum(e.values is not None for e in run.report.entries)
    assert len(quelm_post.load(folder).blocks) == blocks - 1
