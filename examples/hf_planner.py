#!/usr/bin/python3
"""A planner's table: a month of hourly SNR by frequency for one HF path.

Moscow to Birmingham (2560 km), May, sunspot number 10, 100 W into dipoles
of 2 dBi, SSB bandwidth 3 kHz in a residential area: sweep.hf_predict runs
one task per hour (24 tasks on a LocalCluster, or the cluster given by
--client); the monthly median SNR is drawn over hour and frequency, with
the MUF and the LUF (the lowest frequency whose SNR reaches 10 dB).

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_planner.py planner.png
    ... --client tcp://scheduler:8786
"""

import argparse

import numpy as np

from radioprop import sweep

TX, RX = (55.75, 37.58), (52.4862, -1.8904)
FREQUENCIES = np.arange(2.0, 30.0)  # MHz: 28 frequencies
SETTINGS = dict(power=-10.0, tx_gain=2.0, rx_gain=2.0, bandwidth=3000.0, noise="residential",
                required_snr=10.0)


def plan(month=5, ssn=10, client=None):
    return sweep.hf_predict([(TX, RX)], [month], range(24), [ssn], FREQUENCIES, client=client, **SETTINGS)


def draw(ds, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    one = ds.isel(path=0, month=0, ssn=0)
    hours = one.hour.values
    fig, ax = plt.subplots(figsize=(8, 4.8), dpi=110)
    mesh = ax.pcolormesh(hours, one.frequency.values, one.snr.values.T, shading="nearest",
                         cmap="viridis", vmin=-20, vmax=30)
    fig.colorbar(mesh, ax=ax, label="median SNR in 3 kHz (dB)")
    ax.plot(hours, one.muf.values, "w-", lw=2, label="MUF")
    ax.plot(hours, one.luf.values, "r--", lw=2, label="LUF (SNR 10 dB)")
    ax.set_xlabel("hour (UT)")
    ax.set_ylabel("frequency (MHz)")
    ax.set_ylim(FREQUENCIES[0] - 0.5, FREQUENCIES[-1] + 0.5)
    ax.set_title(f"Moscow - Birmingham, {ds.distance.values[0]:.0f} km, May, SSN 10, 100 W")
    ax.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default="hf_planner.png")
    parser.add_argument("--client", default=None)
    args = parser.parse_args()
    ds = plan(client=args.client)
    draw(ds, args.out)
    for h in (0, 6, 12, 18):
        row = ds.isel(path=0, month=0, ssn=0).sel(hour=h)
        print(f"{h:02d} UT: MUF {float(row.muf):5.2f} MHz, LUF {float(row.luf):5.2f} MHz, "
              f"best SNR {float(row.snr.max()):5.1f} dB at {float(row.snr.idxmax()):4.1f} MHz")


if __name__ == "__main__":
    main()
