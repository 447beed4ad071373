#!/usr/bin/env python3
"""The modes of hf_predict over a seeded table of paths: gaps in each
(layer, hop count) window, a mode that switches between two rays at
neighbouring frequencies, field jumps, and reciprocity.

    PYTHONPATH=build/python /usr/bin/python3 bench/mode_windows.py [--paths 200]
        [--seed 31] [--jobs 3] [--threads 1] [--step 0.1] [--list]

Each path: a transmitter at a random place (latitude within 70 degrees), a
random bearing and a ground range of 70-7000 km, a random month, UT hour
and sunspot number; 2 to 30 MHz by --step; hf_predict with its defaults
(isotropic antennas), once each way. Counts, over the traced modes (a ray
lands; not the method's above-MUF or X-wave modes):

- windows: per path and (layer, hops) the frequencies from the lowest to
  the highest with a traced mode; a gap is a frequency inside without one;
- switches: a mode whose launch elevation at one frequency differs by more
  than 1 degree from both neighbours' while they agree within 1 degree;
- field jumps over 10 dB between neighbouring frequencies, and how many of
  them come with a mode appearing or vanishing;
- reciprocity: the field of the two directions where both exceed
  -20 dB(1 uV/m), the mode sets (layer, hops, above the MUF) at every
  frequency, and the MUFs per layer and hop count.

--list prints every gap and switch (path, layer, hops, frequencies) and the
hf_predict call that shows it.
"""
from __future__ import annotations

import argparse
import math
import os
import sys
import time
from concurrent.futures import ProcessPoolExecutor

import numpy as np

EARTH_KM = 6371.2
FIELD_FLOOR = -20.0  # dB(1 uV/m): reciprocity is judged where both fields exceed it
SWITCH_DEGREES = 1.0
JUMP_DB = 10.0


def destination(lat: float, lon: float, bearing: float, km: float) -> tuple[float, float]:
    """The point km along the great circle from (lat, lon) at bearing (degrees)."""
    p, l, b, d = map(math.radians, (lat, lon, bearing, math.degrees(km / EARTH_KM)))
    q = math.asin(math.sin(p) * math.cos(d) + math.cos(p) * math.sin(d) * math.cos(b))
    m = l + math.atan2(math.sin(b) * math.sin(d) * math.cos(p), math.cos(d) - math.sin(p) * math.sin(q))
    return math.degrees(q), (math.degrees(m) + 540.0) % 360.0 - 180.0


def table(n: int, seed: int) -> list[dict]:
    rng = np.random.default_rng(seed)
    paths = []
    for i in range(n):
        lat = round(float(rng.uniform(-70.0, 70.0)), 6)
        lon = round(float(rng.uniform(-180.0, 180.0)), 6)
        bearing = float(rng.uniform(0.0, 360.0))
        km = float(rng.uniform(70.0, 7000.0))
        rlat, rlon = destination(lat, lon, bearing, km)
        paths.append(dict(index=i, tx=[lat, lon], rx=[round(rlat, 6), round(rlon, 6)],
                          month=int(rng.integers(1, 13)), hour=round(float(rng.uniform(0.0, 24.0)), 2),
                          ssn=int(rng.integers(0, 201))))
    return paths


def frequencies(step: float) -> np.ndarray:
    return np.round(np.arange(2.0, 30.0 + step / 2, step), 6)


def summary(ds) -> dict:
    """What the counts need of one hf_predict result."""
    traced = np.isfinite(ds.apex.values) & ~ds.mode_above_muf.values.astype(bool)
    return dict(frequency=ds.frequency.values, field=ds.field.values,
                mode_frequency=ds.mode_frequency.values, mode_hops=ds.mode_hops.values,
                mode_layer=ds.mode_layer.values.astype(str), mode_above=ds.mode_above_muf.values.astype(bool),
                traced=traced, elevation=ds.launch_elevation.values,
                muf_e=ds.muf_e.values, muf_f=ds.muf_f.values, distance=float(ds.attrs["distance_km"]))


def run_path(args: tuple[dict, np.ndarray, int]) -> tuple[dict, dict, dict]:
    import warnings
    import radioprop
    p, f, threads = args
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        a = radioprop.hf_predict(p["tx"], p["rx"], p["month"], p["hour"], p["ssn"], f, threads=threads)
        b = radioprop.hf_predict(p["rx"], p["tx"], p["month"], p["hour"], p["ssn"], f, threads=threads)
    return p, summary(a), summary(b)


def traced_modes(s: dict) -> dict:
    """(layer, hops) -> {frequency: launch elevation} of the traced modes."""
    out: dict = {}
    for fm, n, lay, ok, e in zip(s["mode_frequency"], s["mode_hops"], s["mode_layer"], s["traced"],
                                 s["elevation"]):
        if ok:
            out.setdefault((str(lay), int(n)), {})[float(fm)] = float(e)
    return out


def mode_set(s: dict, f: float) -> frozenset:
    k = s["mode_frequency"] == f
    return frozenset(zip(s["mode_layer"][k], s["mode_hops"][k].tolist(), s["mode_above"][k].tolist()))


def call_of(p: dict, f: list[float]) -> str:
    return (f"hf_predict({p['tx']}, {p['rx']}, {p['month']}, {p['hour']}, {p['ssn']}, "
            f"[{', '.join(f'{v:g}' for v in f)}])")


def measure(results: list[tuple[dict, dict, dict]], listing: bool = False) -> dict:
    """The counts of the module's docstring, from run_path's results."""
    windows = gapped = gap_freqs = 0
    paths_gapped = set()
    switches = jumps_over_2 = 0
    field_jumps = field_jumps_mode = 0
    for p, s, _ in results:
        fr = [float(v) for v in s["frequency"]]
        for (lay, n), at in sorted(traced_modes(s).items()):
            inside = [v for v in fr if min(at) <= v <= max(at)]
            gaps = [v for v in inside if v not in at]
            windows += 1
            if gaps:
                gapped += 1
                gap_freqs += len(gaps)
                paths_gapped.add(p["index"])
                if listing:
                    print(f"gap    path {p['index']:3d} {n}{lay}: {len(gaps)} of {len(inside)} "
                          f"({gaps[0]:g}-{gaps[-1]:g} MHz)  {call_of(p, gaps[:1])}")
            for a, b, c in zip(inside, inside[1:], inside[2:]):
                if a in at and b in at and abs(at[b] - at[a]) > 2.0:
                    jumps_over_2 += 1
                if a in at and b in at and c in at:
                    if (abs(at[b] - at[a]) > SWITCH_DEGREES and abs(at[b] - at[c]) > SWITCH_DEGREES
                            and abs(at[c] - at[a]) < SWITCH_DEGREES):
                        switches += 1
                        if listing:
                            print(f"switch path {p['index']:3d} {n}{lay}: {a:g} {b:g} {c:g} MHz at "
                                  f"{at[a]:.2f} {at[b]:.2f} {at[c]:.2f} deg  {call_of(p, [a, b, c])}")
        fld = s["field"]
        for i in range(len(fr) - 1):
            if np.isfinite(fld[i]) and np.isfinite(fld[i + 1]) and abs(fld[i + 1] - fld[i]) > JUMP_DB:
                field_jumps += 1
                if mode_set(s, fr[i]) != mode_set(s, fr[i + 1]):
                    field_jumps_mode += 1
    above_muf = 0
    for p, s, _ in results:
        for (lay, n), at in traced_modes(s).items():
            muf = s["muf_e" if lay == "E" else "muf_f"][n - 1]
            above_muf += sum(1 for v in at if not v <= muf)
    diffs, set_differ, set_total, muf_diff = [], 0, 0, []
    muf_worst = (0.0, None)
    for p, a, b in results:
        fa, fb = a["field"], b["field"]
        both = np.isfinite(fa) & np.isfinite(fb) & (fa > FIELD_FLOOR) & (fb > FIELD_FLOOR)
        diffs.extend(np.abs(fa[both] - fb[both]).tolist())
        for v in a["frequency"]:
            sa, sb = mode_set(a, v), mode_set(b, v)
            if sa or sb:
                set_total += 1
                if sa != sb:
                    set_differ += 1
                    if listing:
                        print(f"set    path {p['index']:3d} {v:g} MHz: {sorted(sa ^ sb)}  {call_of(p, [v])}")
        for key in ("muf_e", "muf_f"):
            x, y = a[key], b[key]
            for n, (u, w) in enumerate(zip(x, y), 1):
                if np.isnan(u) != np.isnan(w):
                    muf_diff.append(math.inf)
                elif not np.isnan(u):
                    muf_diff.append(abs(u - w))
                d = muf_diff[-1] if not (np.isnan(u) and np.isnan(w)) else 0.0
                if math.isfinite(d) and d > muf_worst[0]:
                    muf_worst = (d, (p["index"], key, n, u, w))
    return dict(paths=len(results), windows=windows, gapped=gapped, gapped_paths=len(paths_gapped),
                gap_frequencies=gap_freqs, switches=switches, jumps_over_2=jumps_over_2,
                field_jumps=field_jumps, field_jumps_mode=field_jumps_mode, above_muf=above_muf,
                field_differences=np.array(diffs), set_differ=set_differ, set_total=set_total,
                muf_differences=np.array(muf_diff), muf_worst=muf_worst)


def report(c: dict, f: np.ndarray) -> None:
    print(f"paths {c['paths']}, frequencies {len(f)} ({f[0]:g} to {f[-1]:g} MHz)")
    print(f"windows (layer, hops) with traced modes: {c['windows']}; with a gap: {c['gapped']} on "
          f"{c['gapped_paths']} paths, {c['gap_frequencies']} frequencies")
    print(f"switches (one frequency's ray > {SWITCH_DEGREES:g} deg off both agreeing neighbours): "
          f"{c['switches']}; neighbouring launch elevations > 2 deg apart: {c['jumps_over_2']}")
    print(f"field jumps > {JUMP_DB:g} dB between neighbours: {c['field_jumps']}, with the mode set changing: "
          f"{c['field_jumps_mode']}")
    print(f"traced modes above the MUF of their layer and hops: {c['above_muf']}")
    d, m = c["field_differences"], c["muf_differences"]
    muf_worst, set_differ, set_total = c["muf_worst"], c["set_differ"], c["set_total"]
    print(f"reciprocity: {len(d)} pairs with both fields > {FIELD_FLOOR:g} dB(1 uV/m): within 1 dB "
          f"{100.0 * np.mean(d <= 1.0):.1f} %, > 2 dB {100.0 * np.mean(d > 2.0):.1f} %, median "
          f"{np.median(d):.3f}, p95 {np.percentile(d, 95):.2f}, p99 {np.percentile(d, 99):.2f}, "
          f"max {d.max():.2f} dB")
    print(f"mode sets differ at {set_differ} of {set_total} frequencies with modes")
    print(f"MUFs (layer, hops): {len(m)}; differ by > 0.01 MHz: {int(np.sum(m > 0.0100001))}, one side NaN: "
          f"{int(np.sum(np.isinf(m)))}, largest finite {np.max(m[np.isfinite(m)], initial=0.0):.3f} MHz"
          + (f" (path {muf_worst[1][0]} {muf_worst[1][2]}{muf_worst[1][1][-1].upper()}: "
             f"{muf_worst[1][3]:.3f} / {muf_worst[1][4]:.3f})" if muf_worst[1] else ""))


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--paths", type=int, default=200)
    ap.add_argument("--first", type=int, default=0, help="skip the table's first paths")
    ap.add_argument("--seed", type=int, default=31)
    ap.add_argument("--step", type=float, default=0.1, help="MHz")
    ap.add_argument("--jobs", type=int, default=1, help="paths side by side (processes)")
    ap.add_argument("--threads", type=int, default=0, help="hf_predict's threads (0: its default)")
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    paths = table(a.first + a.paths, a.seed)[a.first:]
    f = frequencies(a.step)
    t0 = time.time()
    work = [(p, f, a.threads) for p in paths]
    if a.jobs > 1:
        with ProcessPoolExecutor(a.jobs) as ex:
            results = list(ex.map(run_path, work))
    else:
        results = [run_path(w) for w in work]
    report(measure(results, a.list), f)
    print(f"{time.time() - t0:.0f} s, load {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
