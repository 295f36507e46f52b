"""One self-contained HTML page of a loaded run: the deck summary of quelm --check, the final
balances, the run's warnings and every figure embedded as a base64 PNG, so that the page can
be mailed on its own."""

import base64
import html
import io
import os
import shutil
import tempfile

import pandas as pd

from . import __version__
from .numbers import format_number
from .plots import make_figures, save_figure
from .run import run_quelm

CAPTIONS = {
    "production": "Rates, cumulatives, water cut and gas-oil ratio from every line of the "
                  "summary table.",
    "recovery": "Oil recovery against the water injected, from the summary table.",
    "pressure_balance": "Average pressure from every summary-table line, with the summary "
                        "blocks as markers; the material balance errors of the summary blocks.",
    "profiles": "Saturations and pressure along the grid at the report times.",
    "snapshots": "Oil saturation of the snapshot files, each labelled with its time.",
    "microbial": "Nutrient, microbe and porosity-reduction profiles at the report times.",
}

STYLE = """
body { font-family: sans-serif; max-width: 1200px; margin: 1em auto; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; } td, th { padding: 2px 10px; border: 1px solid #ddd; }
th { text-align: left; font-weight: normal; }
td.num { text-align: right; font-family: monospace; }
pre { background: #f6f6f6; padding: 0.6em; overflow-x: auto; }
figure { margin: 1em 0; } img { max-width: 100%; height: auto; } figcaption { color: #555; }
"""


def deck_summary(run):
    """The summary that `quelm --check` prints for the run's deck. It is taken in a scratch
    folder holding only the deck, so that the outputs of the finished run (a restart deck)
    do not add the warnings meant for a run still to be made."""
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(os.path.join(run.dir, "BE3.DAT"), scratch)
        _, p = run_quelm(["--check"], cwd=scratch)
    if p.returncode != 0:
        raise RuntimeError(p.stderr.strip() or f"quelm --check failed ({p.returncode})")
    return p.stdout.rstrip("\n")


def _value(v):
    text = format_number(v) if v is not None and v is not pd.NA else ""
    return text or "(not printed)"


def _balances_table(run):
    rows = list(run.final_balances().items())
    if not run.summary.empty:
        rows.append(("OIL REC (OOIP), last summary line",
                     run.summary["OIL REC (OOIP)"].iloc[-1]))
    if not rows:
        return "<p>The report holds no summary block.</p>"
    body = "".join(f"<tr><th>{html.escape(k)}</th><td class=\"num\">{_value(v)}</td></tr>"
                   for k, v in rows)
    return f"<table>{body}</table>"


def _warnings_html(run):
    name = html.escape(os.path.basename(run.warnings_path))
    notes = "".join(f"<p><strong>Cut short:</strong> <code>{html.escape(n)}</code></p>"
                    for n in run.notes)
    if run.warnings is None:
        return notes + (f"<p>None known: the run folder holds no saved standard error ({name}). "
                        f"Run <code>quelm 2&gt; {name}</code> to keep the warnings of a run.</p>")
    if not run.warnings:
        return notes + f"<p>None: the saved standard error ({name}) holds no warning.</p>"
    items = "".join(f"<li><code>{html.escape(w)}</code></li>" for w in run.warnings)
    return notes + f"<p>From the saved standard error ({name}):</p><ul>{items}</ul>"


def render(run):
    """The HTML page of the loaded run `run`, as text."""
    figures = []
    for name, fig in make_figures(run):
        buf = io.BytesIO()
        width, height = save_figure(fig, buf)
        figures.append((name, base64.b64encode(buf.getvalue()).decode("ascii"), width, height))
    title = html.escape(run.title)
    nav = [("deck", "Deck"), ("balances", "Final balances"), ("warnings", "Warnings"),
           ("figures", "Figures")] + [(f"figure-{n}", n.replace("_", " ")) for n, *_ in figures]
    parts = [
        "<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
        f"<title>{title}</title>", f"<style>{STYLE}</style>", "</head>", "<body>",
        f"<h1>{title}</h1>",
        f"<p>Run folder <code>{html.escape(os.path.abspath(run.dir))}</code>; page written by "
        f"quelm-results {__version__}.</p>",
        "<nav><ul>" + "".join(f'<li><a href="#{a}">{html.escape(t)}</a></li>' for a, t in nav)
        + "</ul></nav>",
        '<h2 id="deck">Deck</h2>', f"<pre>{html.escape(deck_summary(run))}</pre>",
        '<h2 id="balances">Final balances</h2>',
        "<p>The last summary block of the printed report and the last line of the summary "
        "table.</p>", _balances_table(run),
        '<h2 id="warnings">Warnings</h2>', _warnings_html(run),
        '<h2 id="figures">Figures</h2>',
    ]
    for name, data, width, height in figures:
        caption = html.escape(CAPTIONS.get(name, name))
        parts.append(f'<figure id="figure-{name}"><img src="data:image/png;base64,{data}" '
                     f'width="{width}" height="{height}" alt="{caption}">'
                     f"<figcaption>{caption}</figcaption></figure>")
    parts += ["</body>", "</html>", ""]
    return "\n".join(parts)


def write_report(run, out_dir):
    """Writes `report.html` into `out_dir`; returns its path."""
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "report.html")
    text = render(run)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path
