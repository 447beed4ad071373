#!/usr/bin/python3
"""A planner's table of reliability: by hour and frequency, the days of the
month on which the SNR reaches the required one, and those on which a mode's
MUF supports the frequency.

The path and settings of hf_planner.py (Moscow to Birmingham, May, sunspot
number 10, 100 W into dipoles of 2 dBi, SSB 3 kHz, residential), with
10 dB required in the bandwidth: the basic circuit reliability (from the
median SNR and its upper and lower deciles) and the probability of support
(from the MUFs' decile factors), each drawn over hour and frequency by
radioprop.plot.planner with the MUF and the LUF.

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_reliability.py reliability.png
    ... --client tcp://scheduler:8786    ... --small (every sixth hour, 7 frequencies)
"""

from hf_planner import table_of_command_line
from radioprop import plot


def draw(ds, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, 2, figsize=(12, 4.8), dpi=110, sharey=True)
    _, bar = plot.planner(ds, value="reliability", ax=axes[0], vmin=0, vmax=100,
                          title="basic circuit reliability: SNR of 10 dB in 3 kHz")
    bar.set_label("days of the month (%)")
    _, bar = plot.planner(ds, value="probability", ax=axes[1], vmin=0, vmax=1,
                          title="probability of support: a mode's MUF above f")
    bar.set_label("fraction of the days")
    fig.suptitle(f"Moscow - Birmingham, {float(ds.distance):.0f} km, May, SSN 10, 100 W")
    fig.tight_layout()
    fig.savefig(out)
    print(f"wrote {out}")


def main():
    args, hours, ds = table_of_command_line(__doc__.splitlines()[0], "hf_reliability.png")
    draw(ds, args.out)
    for h in hours[::max(1, len(hours) // 4)]:
        row = ds.sel(hour=h)
        best = row.reliability.fillna(-1.0)
        f = float(best.idxmax())
        print(f"{h:02.0f} UT: most reliable {f:4.1f} MHz, {float(row.reliability.sel(frequency=f)):5.1f} % "
              f"(supported on {100 * float(row.probability.sel(frequency=f)):3.0f} % of the days)")


if __name__ == "__main__":
    main()
