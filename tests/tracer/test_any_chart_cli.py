"""curvitrace-cli extract on datasheet charts of several styles drawn by
matplotlib (make_any_chart.py): every curve traced within 0.5 dB (2 % in ohms)
of its true values over the chart's range, the files read back here by a parser
of their own; the minimum phase against the true phase; saved axes re-applied;
refusals that leave the previous file alone.

usage: test_any_chart_cli.py CURVITRACE_CLI MAKE_ANY_CHART OUTDIR
"""
import bisect
import json
import math
import os
import subprocess
import sys

CLI, MAKER, OUT = sys.argv[1:4]
LEVEL_DB, IMPEDANCE_SHARE, PHASE_DEG = 0.5, 0.02, 3.0
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def make(case):
    subprocess.run([sys.executable, MAKER, case, OUT], check=True)
    with open(os.path.join(OUT, case + ".json")) as f:
        return json.load(f)


def axis_argument(axis):
    p = axis["points"]
    return "%r,%r,%r,%r,%r,%r" % (p[0]["x"], p[0]["y"], p[0]["value"], p[1]["x"], p[1]["y"], p[1]["value"])


def axes_options(chart):
    options = ["--x-axis", axis_argument(chart["axes"]["x-axis"]), "--y-axis",
               axis_argument(chart["axes"]["y-axis"]), "--log-x"]
    return options + (["--log-y"] if chart["log_y"] else [])


def run(arguments):
    return subprocess.run([CLI, "extract"] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def read_columns(path):
    """FRD, ZMA, calibration text or CSV: rows of numbers; '*' lines, headers
    and empty cells (None) as such."""
    rows = []
    with open(path, newline="") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("*") or line.startswith("frequency"):
                continue
            cells = line.split(",") if "," in line else line.split()
            rows.append([float(c) if c else None for c in cells])
    return rows


def truth_at(truth, f):
    """Linear in log frequency between the true points; None outside."""
    lf = math.log10(f)
    keys = [math.log10(t[0]) for t in truth]
    k = bisect.bisect(keys, lf)
    if k <= 0 or k >= len(keys):
        return None
    share = (lf - keys[k - 1]) / (keys[k] - keys[k - 1])
    return [a + share * (b - a) for a, b in zip(truth[k - 1][1:], truth[k][1:])]


def check_curve(chart, curve, points, label):
    """points: (frequency, value); within the tolerance wherever the true curve
    lies inside the chart, and over all of that range."""
    lo, hi = chart["ylim"]
    inside = [t[0] for t in curve["truth"] if lo < t[1] < hi]
    worst, at = 0.0, None
    traced = [f for f, v in points if v is not None]
    for f, v in points:
        true = truth_at(curve["truth"], f)
        if v is None or true is None or not lo < true[0] < hi:
            continue
        error = abs(v / true[0] - 1) if chart["log_y"] else abs(v - true[0])
        if error > worst:
            worst, at = error, f
    limit = IMPEDANCE_SHARE if chart["log_y"] else LEVEL_DB
    print("%s: worst %.3f%s at %s Hz, %d points %.1f..%.1f Hz" % (
        label, worst * 100 if chart["log_y"] else worst, " %" if chart["log_y"] else " dB", at, len(traced),
        traced[0] if traced else 0, traced[-1] if traced else 0))
    check(worst <= limit, "%s: %.3f off at %s Hz" % (label, worst, at))
    # The whole visible range, to within a grid step and a few pixels.
    check(traced and traced[0] <= min(inside) * 1.06 and traced[-1] >= max(inside) / 1.06,
          "%s: traced %s..%s Hz of %.1f..%.1f" % (label, traced[:1], traced[-1:], min(inside), max(inside)))


def test_accuracy_by_style():
    # case, format the curves are written as, extension
    cases = [("spl", "frd"), ("impedance", "zma"), ("three_crossing", "csv"), ("neighbours", "csv"),
             ("dark_on_grey", "txt"), ("rotated", "frd")]
    for case, fmt in cases:
        chart = make(case)
        if fmt == "csv":
            output = os.path.join(OUT, case + ".csv")
            colours = []
            for curve in chart["curves"]:
                colours += ["--colour", curve["colour"], "--name", curve["name"]]
            result = run([chart["picture"]] + axes_options(chart) + colours + ["--format", "csv", "-o", output])
            check(result.returncode == 0, "%s: %s" % (case, result.stderr))
            if result.returncode:
                continue
            with open(output) as f:
                header = f.readline().strip().split(",")
            check(header == ["frequency_hz"] + ['"%s"' % c["name"] for c in chart["curves"]],
                  "%s header %s" % (case, header))
            rows = read_columns(output)
            for k, curve in enumerate(chart["curves"]):
                check_curve(chart, curve, [(r[0], r[k + 1]) for r in rows], "%s %s" % (case, curve["name"]))
            continue
        curve = chart["curves"][0]
        output = os.path.join(OUT, case + "." + fmt)
        result = run([chart["picture"]] + axes_options(chart) + ["--colour", curve["colour"], "-o", output])
        check(result.returncode == 0, "%s: %s" % (case, result.stderr))
        if result.returncode:
            continue
        rows = read_columns(output)
        check(all(len(r) == (3 if fmt in ("frd", "zma") else 2) for r in rows), "%s: columns" % case)
        if fmt in ("frd", "zma"):
            check(all(r[2] == 0.0 for r in rows), "%s: phase 0 unless asked" % case)
        if fmt == "txt":
            with open(output, "rb") as f:
                check(f.read().count(b"\r\n") == len(rows), "%s: CR LF lines" % case)
        check_curve(chart, curve, [(r[0], r[1]) for r in rows], case)


def test_minimum_phase():
    chart = make("spl")
    subprocess.run([sys.executable, MAKER, "minimum_phase_truth", OUT], check=True)
    with open(os.path.join(OUT, "minimum_phase_truth.json")) as f:
        truth = json.load(f)
    output = os.path.join(OUT, "phase.frd")
    result = run([chart["picture"]] + axes_options(chart) +
                 ["--colour", chart["curves"][0]["colour"], "--min-phase", "--ppo", "24", "-o", output])
    check(result.returncode == 0, "minimum phase: " + result.stderr)
    check("valid from" in result.stderr, "the phase's band is said: " + result.stderr)
    with open(output) as f:
        check(f.readline().startswith("* ") , "the band is written in the file")
    peak = max(t[1] for t in truth)
    worst, checked = 0.0, 0
    for f, level, phase in read_columns(output):
        true = truth_at(truth, f)
        if true is None or true[0] < peak - 20.0:
            continue
        worst = max(worst, abs(phase - true[1]))
        checked += 1
    print("minimum phase: worst %.2f degrees over %d points" % (worst, checked))
    check(checked > 150 and worst <= PHASE_DEG, "minimum phase %.2f degrees off" % worst)


def test_saved_axes_and_refusals():
    chart = make("rotated")
    colour = chart["curves"][0]["colour"]
    axes = os.path.join(OUT, "layout.json")
    first = os.path.join(OUT, "first.frd")
    again = os.path.join(OUT, "again.frd")
    result = run([chart["picture"]] + axes_options(chart) + ["--colour", colour, "--save-axes", axes, "-o", first])
    check(result.returncode == 0, "save axes: " + result.stderr)
    result = run([chart["picture"], "--axes-file", axes, "--colour", colour, "-o", again])
    check(result.returncode == 0, "axes file: " + result.stderr)
    with open(first) as a, open(again) as b:
        check(a.read() == b.read(), "the saved axes trace the same curve")

    bad_axes = os.path.join(OUT, "bad.json")
    with open(bad_axes, "w") as f:
        f.write('{"x-axis": {"scale": "log", "points": [{"x": 1, "y": 2, "value": 20}]}}')
    kept = os.path.join(OUT, "kept.frd")
    with open(kept, "w") as f:
        f.write("previous\n")
    refusals = [
        ([chart["picture"], "--axes-file", bad_axes, "--colour", colour, "-o", kept], 3, "needs \"points\" with two"),
        ([chart["picture"]] + axes_options(chart) + ["--colour", "#ff00ff", "-o", kept], 3,
         "no curve of colour #ff00ff found; the picture's main colours are"),
        ([chart["picture"], "--x-axis", "1,2,10,1,2,100", "--y-axis", "5,400,40,5,60,110", "--log-x",
          "--colour", colour, "-o", kept], 3, "less than 4 pixels apart"),
        ([chart["picture"], "--x-axis", "1,2,3", "--y-axis", "5,400,40,5,60,110", "--colour", colour, "-o", kept],
         2, "--x-axis needs PX1,PY1,VALUE1,PX2,PY2,VALUE2"),
        ([chart["picture"]] + axes_options(chart) + ["--colour", colour, "--colour", "#000000", "-o", kept], 2,
         "only as --format csv"),
        ([chart["picture"]] + axes_options(chart) + ["--colour", colour, "--format", "csv", "--min-phase", "-o",
                                                    kept], 2, "--min-phase needs --format frd or zma"),
    ]
    for arguments, status, message in refusals:
        result = run(arguments)
        check(result.returncode == status and message in result.stderr and result.stderr.count("\n") == 1,
              "refusal %s: %d %r" % (message, result.returncode, result.stderr))
        with open(kept) as f:
            check(f.read() == "previous\n", "the previous file is intact after: " + message)

    # The grid of another file: its frequencies within the traced range, exactly.
    grid = os.path.join(OUT, "grid.zma")
    with open(grid, "w") as f:
        f.write("* another tool's file\n5 1 0\n31.5 2 0\n1000 3 0\n16000 4 0\n80000 5 0\n")
    gridded = os.path.join(OUT, "gridded.csv")
    result = run([chart["picture"], "--axes-file", axes, "--colour", colour, "--grid", grid, "-o", gridded])
    check(result.returncode == 0, "grid: " + result.stderr)
    rows = read_columns(gridded)
    check([r[0] for r in rows] == [5, 31.5, 1000, 16000, 80000], "grid rows %s" % rows)
    check([r[1] is None for r in rows] == [True, False, False, False, True], "outside the traced range empty")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    test_accuracy_by_style()
    test_minimum_phase()
    test_saved_axes_and_refusals()
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("all passed")
