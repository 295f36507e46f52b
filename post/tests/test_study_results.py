"""A study read back: results.csv in one round-trip number form, quelm_post.load_study's table
and lazy case runs, and figures that name each parameter and outcome with its unit."""

import csv
import os
import sys
import types

import matplotlib
import pytest

import quelm_post
from conftest import ROOT
from quelm_post import study as st
from quelm_post.numbers import format_number
from quelm_post.study import figures as sf

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

COREFLOOD = os.path.join(ROOT, "examples", "microbial_coreflood", "BE3.DAT")


def write_study(folder, kind, extra=""):
    path = folder / f"{kind}.toml"
    path.write_text(f"""[study]
deck = "{COREFLOOD}"
folder = "{kind}-runs"
[[parameter]]
name = "KCLOG"
key = "microbial.KCLOG"
values = [0.2, 1.0]
[[parameter]]
name = "KX"
keys = ["rock.KX", "rock.KY"]
values = [100.0, 300.0, 500.0]
[[parameter]]
name = "DTMIN"
key = "periods[0].DTMIN"
unit = "day"
values = [0.0, 0.05]
{extra}
[design]
kind = "{kind}"
[outcomes]
recovery_at_pv = [0.1]
""")
    return path


@pytest.fixture(scope="module")
def oat(quelm, tmp_path_factory):
    """A one-at-a-time study with a refused case (DTMIN = 0)."""
    d = tmp_path_factory.mktemp("oat")
    path = write_study(d, "one-at-a-time")
    header, rows = st.run_study(str(path), workers=4, quelm=quelm, stream=None, plots=False)
    return st.Study(str(path)), header, rows


def test_results_csv_writes_every_number_once_in_round_trip_form(oat):
    study, header, rows = oat
    with open(os.path.join(study.folder, "results.csv"), newline="") as f:
        table = list(csv.reader(f))
    assert table[0] == header and len(table) == len(rows) + 1
    for row, cells in zip(rows, table[1:]):
        for value, cell in zip(row, cells):
            if isinstance(value, str):
                assert cell == value
            else:
                assert cell == format_number(value)  # '' for NaN, '1' for an exit status
                assert cell == "" or float(cell) == value


def test_load_study_gives_one_table_with_units_and_each_run_on_demand(oat, monkeypatch):
    study, header, rows = oat
    res = quelm_post.load_study(study.folder)
    t = res.table
    assert list(t.index) == [r[0] for r in rows]
    assert list(res.parameters) == ["KCLOG", "KX", "DTMIN"]
    assert res.design == "one-at-a-time"
    assert t.loc["case-0001", "label"] == "base" and t["exit_status"].dtype.kind == "i"
    refused = t[t["status"] == "refused"]
    assert list(refused["DTMIN"]) == [0.0] and refused["final_recovery"].isna().all()
    assert "DTMIN" in refused["message"].iloc[0]
    ok = t[t["status"] == "ok"]
    assert (ok["message"] == "").all() and ok["final_recovery"].notna().all()
    at = header.index("final_recovery")
    assert list(ok["final_recovery"]) == [r[at] for r in rows if r[header.index("status")] == "ok"]
    assert res.units["final_recovery"] == "fraction of the oil in place"
    assert res.units["DTMIN"] == "day" and t.attrs["units"]["peak_injector_pressure"] == "psia"
    # Every column has its unit: the study file's, else the deck value's; "" for the texts.
    assert set(res.units) == set(t.columns)
    assert (res.units["KCLOG"], res.units["KX"], res.units["status"]) == ("1/day", "md", "")
    # Runs come from quelm_post.load, called only when a case is asked for, once.
    calls = []
    monkeypatch.setitem(sys.modules, "quelm_post.api", types.SimpleNamespace(
        load=lambda path: calls.append(path) or path))
    monkeypatch.setattr(quelm_post, "api", sys.modules["quelm_post.api"], raising=False)
    assert calls == []
    assert res.run("case-0002") == os.path.join(study.folder, "case-0002")
    res.run("case-0002")
    assert len(calls) == 1
    with pytest.raises(st.StudyError, match="no such case"):
        res.run("case-0099")
    with pytest.raises(st.StudyError, match="not a study folder"):
        quelm_post.load_study(os.path.dirname(study.folder))


@pytest.mark.parametrize("key,unit", [
    ("rock.KX", "md"), ("rock.PHI[0][0][3]", "fraction"), ("microbial.KHALF", "mg/ml"),
    ("periods[2].wells[0].CINJ[1]", "mg/ml"), ("periods[0].wells[1].QGSP", "MCF/D"),
    ("tables.gas[3].BG", "ft3/SCF"), ("rock.the_new_KZ_value[1]", "md"),
    ("initial.depth_of_the_water_oil_contact", "ft"), ("run_control.OMEGA", "-"),
    ("periods[1].wells[0].WELLID", ""),
])
def test_deck_value_units(key, unit):
    from quelm_post.units import deck_value_unit
    assert deck_value_unit(key) == unit


def test_tornado_chart_orders_by_swing_and_labels_units(oat):
    study, header, rows = oat
    at = {h: i for i, h in enumerate(header)}
    ok = [r for r in rows if r[at["status"]] == "ok"]
    fig = sf._tornado_figure(plt, study, at, ok, "final_recovery")
    ax = fig.axes[0]
    assert ax.get_xlabel() == "final oil recovery (fraction of the oil in place)"
    names = [t.get_text() for t in ax.get_yticklabels()]
    assert sorted(names) == ["DTMIN (day)", "KCLOG (1/day)", "KX (md)"]
    # Two bars per parameter from the base line; the widest swing on top.
    bars = ax.patches
    swings = [abs(bars[2 * n].get_width() - bars[2 * n + 1].get_width()) for n in range(3)]
    assert len(bars) == 6 and swings == sorted(swings)
    legend = [t.get_text() for t in ax.get_legend().get_texts()]
    assert {"parameter at its lowest value", "parameter at its highest value"} < set(legend)
    assert any(text.startswith("base case (") for text in legend)
    plt.close(fig)


def test_grid_figure_draws_one_coloured_line_per_level_of_the_other_parameters(tmp_path):
    study = st.Study(str(write_study(tmp_path, "grid")))
    header = ["case", "label", "KCLOG", "KX", "DTMIN", "status", "final_recovery"]
    at = {h: i for i, h in enumerate(header)}
    rows = [["c", "grid", k, x, d, "ok", 0.1 * k + x / 1000 + d]
            for k in (0.2, 1.0) for x in (100.0, 300.0, 500.0) for d in (0.01, 0.05)]
    fig = sf._grid_figure(plt, study, at, rows, "final_recovery")
    kclog, kx, _ = fig.axes[:3]
    assert kclog.get_xlabel() == "KCLOG (1/day)" and kx.get_xlabel() == "KX (md)"
    assert kclog.get_ylabel() == "final oil recovery (fraction of the oil in place)"
    lines = kclog.get_lines()
    assert len(lines) == 6 and len({tuple(line.get_color()) if not isinstance(line.get_color(), str)
                                    else line.get_color() for line in lines}) == 6
    assert [list(line.get_xdata()) for line in lines] == [[0.2, 1.0]] * 6
    assert lines[0].get_label() == "KX = 100, DTMIN = 0.01"
    assert len(kx.get_lines()) == 4 and [t.get_text() for t in kx.get_legend().get_texts()][0] \
        == "KCLOG = 0.2, DTMIN = 0.01"
    plt.close(fig)
