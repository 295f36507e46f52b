"""What the figures draw (read from the Matplotlib objects) and the HTML page of a run: its
links resolve inside the page and every figure is an embedded PNG."""

import base64
import re
import shutil
import subprocess

import numpy as np
import pytest
from matplotlib.colors import LogNorm

import quelm_post
from quelm_post.plots import (make_figures, microbial_figure, pressure_balance_figure,
                              production_figure, profiles_figure, snapshots_figure)
from quelm_post.report import render

from conftest import EXAMPLES, ROOT


def _close(fig):
    import matplotlib.pyplot as plt
    plt.close(fig)


def _line(ax, label):
    lines = [l for l in ax.get_lines() if l.get_label() == label]
    assert len(lines) == 1, [l.get_label() for l in ax.get_lines()]
    return lines[0]


@pytest.mark.parametrize("name", EXAMPLES)
def test_every_axes_is_labelled(loaded, name):
    for fig_name, fig in make_figures(loaded[name]):
        assert fig._suptitle is not None and fig._suptitle.get_text(), fig_name
        axes = [a for a in fig.axes if a.get_label() != "<colorbar>" and a.axison]
        # A column of maps labels its distance axis once, under its bottom map.
        xlabels = {round(a.get_position().x0, 3): a.get_xlabel() for a in axes
                   if a.get_xlabel()}
        for ax in axes:
            assert ax.get_title() and ax.get_ylabel(), fig_name
            xlabel = ax.get_xlabel() or xlabels.get(round(ax.get_position().x0, 3), "")
            assert "(" in ax.get_ylabel() and "(" in xlabel, fig_name  # with units
        _close(fig)


@pytest.mark.parametrize("name", EXAMPLES)
def test_time_series_draw_every_summary_line_and_the_blocks(loaded, name):
    run = loaded[name]
    fig = pressure_balance_figure(run)
    pressure, balances = fig.axes[:2]
    line = _line(pressure, "summary table (every line)")
    assert len(line.get_xdata()) == len(run.summary) > 1
    assert np.array_equal(line.get_ydata(), run.summary["AVE PRES. (PSI)"].to_numpy(float))
    markers = _line(pressure, "summary blocks")
    assert len(markers.get_xdata()) == len(run.blocks) and markers.get_linestyle() == "None"
    oil = _line(balances, "oil balance")
    assert np.array_equal(oil.get_ydata(), run.blocks["OIL MATERIAL BALANCE (%)"].to_numpy(float))
    _close(fig)
    fig = production_figure(run)
    for ax in fig.axes:
        for l in ax.get_lines():
            assert len(l.get_xdata()) == len(run.summary)
    _close(fig)


def test_profiles_one_colour_per_time_and_log_scale_for_concentrations(loaded):
    run = loaded["microbial_coreflood"]
    fig = microbial_figure(run)
    nutrient, microbes, phired = fig.axes[:3]
    assert nutrient.get_yscale() == "log"  # the slug and its tail span decades
    labels = [l.get_label() for l in nutrient.get_lines()]
    colours = {tuple(l.get_color()) for l in nutrient.get_lines()}
    assert len(labels) == len(set(labels)) == len(colours) > 2
    # The last report's nutrient profile is drawn: the small values after the slug too.
    last = nutrient.get_lines()[-1]
    assert last.get_label().startswith(f"day {run.reports()['TIME (DAY)'].iloc[-1]:g}")
    assert np.array_equal(last.get_ydata(), run.array("CNUT")[0, 0])
    _close(fig)
    fig = profiles_figure(run)
    assert fig.axes[0].get_yscale() == "linear"  # saturations stay linear
    _close(fig)


def test_two_layer_maps_draw_blocks_in_proportion_to_dz(loaded):
    run = loaded["gascap"]
    fig = profiles_figure(run)
    ax = fig.axes[0]
    polys = ax.collections[0].get_paths()
    assert len(polys) == 2 * 12
    heights = [np.ptp(p.vertices[:, 1]) for p in polys]
    dz = run.deck["grid"]["DZ"]
    assert heights[0] == dz[0][0][0] and heights[12] == dz[1][0][0] != dz[0][0][0]
    assert ax.yaxis_inverted()  # depth grows downward
    titles = [a.get_title() for a in fig.axes if a.get_title()]
    assert titles[0] == "oil saturation, initial (day 0)"
    assert any(re.fullmatch(r"oil saturation, day [\d.]+ \(step \d+\)", t) for t in titles)
    _close(fig)


def test_snapshot_panels_carry_their_own_times(loaded):
    run = loaded["microbial_coreflood"]
    fig = snapshots_figure(run)
    labels = [l.get_label() for l in fig.axes[0].get_lines()]
    assert labels == list(run.snapshot_times["LABEL"])
    assert labels[0] == "MCSO01.DAT, day 10"
    assert all(re.search(r"day \d", l) for l in labels) and not any(">=" in l for l in labels)
    _close(fig)


def test_html_page_is_self_contained(loaded, tmp_path):
    run = loaded["microbial_coreflood"]
    folder = tmp_path / "run"
    shutil.copytree(run.dir, folder)
    # Warnings come from the standard error the user saved; other lines are left out.
    (folder / "quelm.err").write_text("quelm: warning: a made-up warning <b>\n"
                                      "another line of standard error\n")
    page = render(quelm_post.load(folder))
    ids = set(re.findall(r' id="([^"]+)"', page))
    hrefs = re.findall(r'href="([^"]*)"', page)
    assert hrefs and all(h.startswith("#") and h[1:] in ids for h in hrefs)
    srcs = re.findall(r'<img src="([^"]*)" width="(\d+)" height="(\d+)"', page)
    assert len(srcs) == 6  # production to microbial: every figure of a microbial run
    for src, width, height in srcs:
        assert src.startswith("data:image/png;base64,")
        png = base64.b64decode(src.split(",", 1)[1])
        assert png[:8] == b"\x89PNG\r\n\x1a\n"
        assert (int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")) == \
            (int(width), int(height))
    assert "quelm: warning: a made-up warning &lt;b&gt;" in page
    assert "another line" not in page
    assert "grid: 25 x 1 x 1 blocks" in page and "RESTAR3C.DAT already exists" not in page
    assert "OIL MATERIAL BALANCE (%)" in page
    # Without a saved standard error the page says the warnings are not known.
    assert "None known: the run folder holds no saved standard error" in render(run)


def test_two_layer_log_maps_keep_the_blocks_without_nutrient(quelm, tmp_path):
    # A two-layer microbial deck whose nutrient has reached only the first columns.
    shutil.copy(f"{ROOT}/tests/decks/full_echo_a/BE3.DAT", tmp_path)
    assert subprocess.run([quelm], cwd=tmp_path, capture_output=True).returncode == 0
    run = quelm_post.load(tmp_path)
    fig = microbial_figure(run)
    nutrient = fig.axes[0::3][1]  # the first report after the initial arrays
    cells = nutrient.collections[0].get_array()
    printed = run.array("CNUT", int(run.reports()["REPORT"].iloc[1]))[:, 0, :].ravel()
    assert (printed == 0).any() and (printed > 0).any()
    norm = nutrient.collections[0].norm
    assert isinstance(norm, LogNorm)
    # Every block is drawn: the zeros below the scale (grey), not masked away.
    assert not np.ma.getmaskarray(cells).any()
    assert (cells[printed == 0] < norm.vmin).all()
    assert np.array_equal(cells[printed > 0], printed[printed > 0])
    _close(fig)
