#!/usr/bin/python3
"""A planner's table: a month of hourly SNR by frequency for one HF path.

Moscow to Birmingham (2560 km), May, sunspot number 10, 100 W into dipoles
of 2 dBi, SSB bandwidth 3 kHz in a residential area: one radioprop.hf_predict
call takes the 24 hours and runs them on the library's threads (with
--client, sweep.hf_predict runs one task per hour on that cluster); the
monthly median SNR is drawn over hour and frequency by radioprop.plot.planner,
with the MUF of each layer and the LUF (the lowest frequency up to the MUF
whose SNR reaches 10 dB; hatched where none does).

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_planner.py planner.png
    ... --client tcp://scheduler:8786    ... --small (every sixth hour, 7 frequencies)
"""

import argparse

import numpy as np

import radioprop
from radioprop import plot, sweep

TX, RX = (55.75, 37.58), (52.4862, -1.8904)
FREQUENCIES = np.arange(2.0, 30.0)  # MHz: 28 frequencies
SETTINGS = dict(power=-10.0, tx_gain=2.0, rx_gain=2.0, bandwidth=3000.0, noise="residential",
                required_snr=10.0)


def plan(hours, frequencies, month=5, ssn=10, client=None):
    """The table over hour and frequency."""
    if client is None:
        return radioprop.hf_predict(TX, RX, month, hours, ssn, frequencies, **SETTINGS)
    ds = sweep.hf_predict([(TX, RX)], [month], hours, [ssn], frequencies, client=client,
                          **SETTINGS)
    return ds.isel(path=0, month=0, ssn=0)


def draw(ds, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8, 4.8), dpi=110)
    plot.planner(ds, ax=ax, vmin=-20, vmax=30,
                 title=f"Moscow - Birmingham, {float(ds.distance):.0f} km, May, SSN 10, 100 W")
    fig.tight_layout()
    fig.savefig(out)
    print(f"wrote {out}")


def table_of_command_line(description, default_out):
    """The planner scripts' command line and the table it asks for:
    (arguments, hours, table)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("out", nargs="?", default=default_out)
    parser.add_argument("--client", default=None)
    parser.add_argument("--small", action="store_true", help="every sixth hour, 7 frequencies")
    args = parser.parse_args()
    hours = np.arange(24.0) if not args.small else np.arange(0.0, 24.0, 6.0)
    frequencies = FREQUENCIES if not args.small else FREQUENCIES[::4]
    return args, hours, plan(hours, frequencies, client=args.client)


def main():
    args, hours, ds = table_of_command_line(__doc__.splitlines()[0], "hf_planner.png")
    draw(ds, args.out)
    for h in hours[::max(1, len(hours) // 4)]:
        row = ds.sel(hour=h)
        layer = "F" if float(row.muf_f.max()) == float(row.muf) else "E"
        luf = f"LUF {float(row.luf):5.2f} MHz" if np.isfinite(row.luf) else "no usable frequency"
        print(f"{h:02.0f} UT: MUF {float(row.muf):5.2f} MHz ({layer} layer), {luf}, "
              f"best SNR {float(row.snr.max()):5.1f} dB at {float(row.snr.idxmax()):4.1f} MHz")


if __name__ == "__main__":
    main()
