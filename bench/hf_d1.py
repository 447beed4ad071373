#!/usr/bin/python3
"""hf_predict against measured monthly median HF field strengths.

Reads a data bank of measurements in the D1 layout from a directory:
  D1_Table1.csv  one row per circuit and month: ID, TX, RX, frequency (MHz),
                 TX lat, TX long, RX lat, RX long (degrees.minutes with a
                 hemisphere letter), distance (km), SSN, year (2 digits), month
  D1_Table2.csv  ID, Y, M, then 24 hourly medians in dB(1 uV/m) for 1 kW
                 e.i.r.p. from isotropic antennas, column j = hour j UT
                 (column 24 = 00 UT), 99 = no measurement
  D1Comp.csv     the same layout as Table 2: a reference method's predictions
and prints, per distance class and overall, the count and the mean, standard
deviation (population form) and rms of predicted minus measured for
hf_predict and, on exactly the same values, for the comparison file.

Settings: 1 kW e.i.r.p., isotropic antennas, the record's SSN, month and
hour, the field of the record's year (unless --option field=dipole), the long way round where the
record's distance exceeds half the circumference; further options as --option
name=value (e.g. --option geometry=method, --option profile=text).

    PYTHONPATH=build/python /usr/bin/python3 bench/hf_d1.py DIR \\
        [--sample N --seed S] [--km LO:HI] [--workers W] [--option name=value ...] [--csv FILE]
    /usr/bin/python3 bench/hf_d1.py --from-csv FILE [FILE ...]

--from-csv prints the same table from the values that earlier runs wrote
with --csv (e.g. one run per distance class), predicting nothing.

Each hour is one single-threaded call; the calls run on W processes
(default: every core, or RADIOPROP_THREADS).

The figures in docs/hf_accuracy.md were measured on one set of files: their
SHA-256 are below, and the script says for each file whether it is that one.
Other files are measured all the same.
"""

import argparse
import csv
import hashlib
import math
import os
import random
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

CLASSES = [(0, 1000), (1000, 2000), (2000, 4000), (4000, 7000), (7000, 9000), (9000, 20100), (20100, 40100)]
MISSING = 99
HALF_CIRCUMFERENCE = 20015.1  # km
# The development half of the data bank, as the published figures read it.
PUBLISHED_SHA256 = {
    "D1_Table1.csv": "d14c3e22c385656200142673b830b0a717157f52711de04282f240f10d5bdbd2",
    "D1_Table2.csv": "4d796a25fcaf0b2a84aa4085173f5e1cd4721652ad6b613ac8a2cae110eb71de",
    "D1_Table3.csv": "060e1717970a42dc45460362e0b0b4eda7d10fc16adc9278f788b0f1c2ff1bfb",
    "D1Comp.csv": "06c8fe4f4f47cc9273162ea88bc5910f01749b18113414fd86846becf8339c2f",
}
NOT_PUBLISHED = "not the files the published figures were measured on"


def file_set(directory):
    """One line a file of the published set: its SHA-256 and whether it is
    the file the published figures were measured on."""
    lines = []
    for name, known in PUBLISHED_SHA256.items():
        path = os.path.join(directory, name)
        if not os.path.isfile(path):
            lines.append(f"{name}: absent")
            continue
        h = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
        digest = h.hexdigest()
        verdict = "the published figures' file" if digest == known else NOT_PUBLISHED
        lines.append(f"{name}: sha256 {digest} ({verdict})")
    return lines


def degrees(text):
    """'49.40N' (degrees.minutes, hemisphere) to signed decimal degrees."""
    t = text.strip()
    sign = -1.0 if t[-1] in "SW" else 1.0
    whole, _, minutes = t[:-1].partition(".")
    return sign * (int(whole) + int(minutes.ljust(2, "0")[:2]) / 60.0)


def read_rows(path):
    with open(path, newline="") as f:
        rows = [r for r in csv.reader(f) if r and r[0].strip()]
    if rows and not rows[0][0].strip().isdigit():
        rows = rows[1:]
    return rows


def key_of(r):
    return (int(r[0]), int(r[1]), int(r[2]))


def read_bank(directory):
    circuits = []
    for r in read_rows(os.path.join(directory, "D1_Table1.csv")):
        circuits.append(dict(id=int(r[0]), freq=float(r[3]),
                             tx=(degrees(r[4]), degrees(r[5])), rx=(degrees(r[6]), degrees(r[7])),
                             distance=float(r[8]), ssn=float(r[9]), yy=int(r[10]), month=int(r[11])))
    hourly = {}
    for name in ("D1_Table2.csv", "D1Comp.csv"):
        table = {}
        for r in read_rows(os.path.join(directory, name)):
            table[key_of(r)] = [float(v) for v in r[3:27]]
        hourly[name] = table
    return circuits, hourly["D1_Table2.csv"], hourly["D1Comp.csv"]


def predict_hour(job):
    import radioprop._radioprop as rp

    c, hour, options = job
    year = 1900 + c["yy"] + (c["month"] - 0.5) / 12.0
    opts = dict(threads=1)
    if options.get("field", "igrf") == "igrf":
        opts.update(field="igrf", year=year)
    if c["distance"] > HALF_CIRCUMFERENCE:
        opts["path"] = "long"  # the data bank's long-path circuits: the other arc
    opts.update(options)
    try:
        r = rp.hf_predict(list(c["tx"]), list(c["rx"]), c["month"], float(hour), c["ssn"], [c["freq"]], **opts)
    except Exception as e:  # noqa: BLE001 - reported per value, counted apart
        return float("nan"), str(e)
    return float(np.asarray(r["field"]).ravel()[0]), ""


def parse_value(v):
    try:
        return float(v)
    except ValueError:
        return v


def stats(d):
    d = np.asarray(d, dtype=np.float64)
    if d.size == 0:
        return "%6d %22s" % (0, "-")
    mean = d.mean()
    return "%6d %+7.2f %6.2f %6.2f" % (d.size, mean, math.sqrt(max((d * d).mean() - mean * mean, 0.0)),
                                       math.sqrt((d * d).mean()))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("directory", nargs="?")
    ap.add_argument("--sample", type=int, default=0, help="circuit-months drawn at random (0: all)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--km", default="", metavar="LO:HI", help="only circuits of LO <= distance < HI km")
    ap.add_argument("--workers", type=int, default=0)
    ap.add_argument("--option", action="append", default=[], metavar="NAME=VALUE")
    ap.add_argument("--csv", help="write every value (id, year, month, hour, km, MHz, measured, comparison, "
                                  "predicted) to this file")
    ap.add_argument("--from-csv", nargs="+", metavar="FILE", help="the table from earlier runs' --csv files")
    args = ap.parse_args()
    if args.from_csv:
        rows = []
        for name in args.from_csv:
            with open(name, newline="") as f:
                for r in csv.DictReader(f):
                    rows.append((int(r["id"]), int(r["yy"]), int(r["month"]), int(r["hour"]), float(r["km"]),
                                 float(r["mhz"]), float(r["measured"]), float(r["comparison"]),
                                 float(r["predicted"])))
        print(f"{len(rows)} measured hours from {len(args.from_csv)} files")
        report(rows, {})
        return 0
    if not args.directory:
        ap.error("give the data bank's directory, or --from-csv")
    options = {}
    for o in args.option:
        k, _, v = o.partition("=")
        options[k] = parse_value(v)
    options.setdefault("foF2_maps", "ccir")
    options.setdefault("profile", "consistent")

    for line in file_set(args.directory):
        print(line)
    circuits, measured, comparison = read_bank(args.directory)
    if args.km:
        lo, _, hi = args.km.partition(":")
        circuits = [c for c in circuits if float(lo or 0) <= c["distance"] < float(hi or "inf")]
    if args.sample:
        circuits = random.Random(args.seed).sample(circuits, min(args.sample, len(circuits)))
    jobs, where = [], []
    for c in circuits:
        k = (c["id"], c["yy"], c["month"])
        if k not in measured or k not in comparison:
            continue
        for j in range(24):
            m = measured[k][j]
            if m == MISSING:
                continue
            jobs.append((c, (j + 1) % 24, options))
            where.append((c, j + 1, m, comparison[k][j]))
    workers = args.workers or int(os.environ.get("RADIOPROP_THREADS", "0") or 0) or os.cpu_count()
    t0 = time.perf_counter()
    with ProcessPoolExecutor(max_workers=workers) as pool:
        predicted = list(pool.map(predict_hour, jobs, chunksize=8))
    took = time.perf_counter() - t0

    errors = {}
    rows = []
    for (c, j, m, comp), (p, err) in zip(where, predicted):
        if err:
            errors[err] = errors.get(err, 0) + 1
        rows.append((c["id"], c["yy"], c["month"], j, c["distance"], c["freq"], m, comp, p))
    if args.csv:
        with open(args.csv, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["id", "yy", "month", "hour", "km", "mhz", "measured", "comparison", "predicted"])
            w.writerows(rows)

    opts = " ".join(f"{k}={v}" for k, v in sorted(options.items()))
    print(f"{len(circuits)} circuit-months, {len(rows)} measured hours, options: {opts}; "
          f"{took:.1f} s on {workers} processes")
    report(rows, errors)


def report(rows, errors):
    """Per distance class and overall: predicted and the comparison minus measured."""
    print("predicted minus measured, dB: count mean std rms; the comparison file on the same values")
    print("%-16s %-28s %-28s %s" % ("distance", "hf_predict", "comparison", "no prediction"))

    def line(label, sel):
        both = [r for r in sel if not math.isnan(r[8])]
        ours = [r[8] - r[6] for r in both]
        theirs = [r[7] - r[6] for r in both]
        print("%-16s %-28s %-28s %d" % (label, stats(ours), stats(theirs), len(sel) - len(both)))

    line("all", rows)
    for lo, hi in CLASSES:
        sel = [r for r in rows if lo <= r[4] < hi]
        if sel:
            line(f"{lo}-{hi} km", sel)
    for err, n in sorted(errors.items(), key=lambda e: -e[1]):
        print(f"  {n} values not predicted: {err}")


if __name__ == "__main__":
    sys.exit(main())
