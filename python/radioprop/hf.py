"""HF signal strength of a link: hf_predict and its sweep over paths and times.

hf_predict builds the climatological ionosphere along the great circle,
finds the modes as traced rays that land at the receiver and evaluates the
CCIR/ITU-R short-path method's losses for each at the ray's own geometry;
above the MUF of a hop count the method's above-MUF mode stands in, with the
ray-traced MUF. The noise is the method's atmospheric (CCIR maps), man-made
and galactic noise at the receiver.
"""

from typing import NamedTuple

import numpy as np

from . import _radioprop
from ._tasks import _run, _values, provenance

__all__ = ["hf_predict", "sweep_hf_predict"]

_OPTION_DOC = """
    power          transmitter power, dB(1 kW), -90 to 40 (1 uW to 10 MW;
                   default 0: 1 kW)
    tx_gain        transmitting antenna gain, dBi, -100 to 40: a number
                   (default 0), or gains by elevation with tx_elevation
                   (degrees, increasing in [0, 90], one per gain, only with
                   tx_gain; linear between, held at the ends)
    rx_gain, rx_elevation   the same for the receiving antenna
    bandwidth      receiver bandwidth, Hz, 0.01 to 1e6 (default 3000)
    noise          man-made noise: 'city', 'residential' (default), 'rural',
                   'quiet rural'
    required_snr   dB, for the LUF (default 10)
    max_hops       largest hop count, 1 to 10 (default 6)
    threads        None: RADIOPROP_THREADS when set, else every core
    foF2_maps, field, year, profile   the ionospheric model's options
                   ('ursi'/'ccir', 'dipole'/'igrf', decimal year 1900-2030
                   with field='igrf' and only with it, 'text'/'consistent'),
                   checked as plasma checks them
    geometry       'rays' (default) or 'method' (the method's straight-line
                   geometry and basic MUFs in place of the rays)
    path           'short' (default) or 'long': the long way round the great
                   circle (the long-path field alone)
"""


_TITLE = "Median HF sky-wave field strength, power, noise and SNR"
_REFERENCES = ("CCIR/ITU-R short-path field-strength method with the CCIR noise maps; "
               "modes by ray tracing through the radioprop climatological ionosphere")
# hf_predict's keywords, in its order.
KEYWORDS = ("power", "tx_gain", "tx_elevation", "rx_gain", "rx_elevation", "bandwidth", "noise",
            "required_snr", "max_hops", "threads", "foF2_maps", "field", "year", "profile",
            "geometry")


def _provenance(call, inputs, options):
    """The package's attributes, with every keyword of hf_predict recorded."""
    recorded = dict(inputs)
    recorded.update((k, options.get(k)) for k in KEYWORDS if k != "threads" or k in options)
    return provenance(call, recorded, title=_TITLE, references=_REFERENCES)


_UNITS = {
    "field": ("dB(1 uV/m)", "median field strength, power sum of the modes"),
    "power": ("dBW", "median received power"),
    "snr": ("dB", "median signal-to-noise ratio in the bandwidth"),
    "noise_atmospheric": ("dB", "atmospheric noise factor above kT0b"),
    "noise_man_made": ("dB", "man-made noise factor above kT0b"),
    "noise_galactic": ("dB", "galactic noise factor above kT0b"),
    "noise_total": ("dB", "power sum of the three noise factors above kT0b"),
    "noise_power": ("dBW", "noise power in the bandwidth"),
}

# The spread about the medians, by frequency.
_SPREAD = {
    "field_upper": ("dB(1 uV/m)", "field strength exceeded on 10 % of the days"),
    "field_lower": ("dB(1 uV/m)", "field strength exceeded on 90 % of the days"),
    "snr_upper": ("dB", "SNR exceeded on 10 % of the days"),
    "snr_lower": ("dB", "SNR exceeded on 90 % of the days"),
    "probability": ("1", "fraction of the days on which a mode's MUF exceeds the frequency"),
    "reliability": ("%", "basic circuit reliability: days on which the SNR reaches required_snr"),
}
_UNITS.update(_SPREAD)

_MODE_UNITS = {
    "launch_elevation": ("degrees", "launch elevation"),
    "arrival_elevation": ("degrees", "arrival elevation"),
    "group_path": ("km", "group path of the ray (virtual slant range without a ray)"),
    "apex": ("km", "highest height of the ray (NaN without a ray)"),
    "muf": ("MHz", "basic MUF of the mode's layer and hop count"),
    "loss_free_space": ("dB", "free-space loss over the group path"),
    "loss_absorption": ("dB", "ionospheric absorption"),
    "loss_above_muf": ("dB", "above-the-MUF loss"),
    "loss_ground": ("dB", "ground-reflection loss"),
    "loss_auroral": ("dB", "auroral and other losses"),
    "loss_other": ("dB", "losses not otherwise included"),
    "basic_loss": ("dB", "basic transmission loss"),
    "field": ("dB(1 uV/m)", "median field strength of the mode"),
    "power": ("dBW", "median received power of the mode"),
}


def _dataset(r, max_hops, attrs):
    import xarray as xr

    modes = r["modes"]
    nm = len(modes["layer"])
    width = 2 * max_hops
    crossings = np.full((nm, width, 2), np.nan)
    for i, c in enumerate(modes["crossings"]):
        c = np.asarray(c).reshape(-1, 2)
        crossings[i, :len(c)] = c
    data = {k: ("frequency", r[k], {"units": u, "long_name": n}) for k, (u, n) in _UNITS.items()}
    data["mode_count"] = ("frequency", r["mode_count"].astype(np.int64), {"long_name": "number of modes"})
    data["muf_f"] = ("hops", r["muf_f"], {"units": "MHz", "long_name": "MUF of the F modes"})
    data["muf_e"] = ("hops", r["muf_e"], {"units": "MHz", "long_name": "MUF of the E modes"})
    data["muf"] = ((), r["muf"], {"units": "MHz", "long_name": "highest MUF of any layer and hop count"})
    data["luf"] = ((), r["luf"], {"units": "MHz",
                                  "long_name": "lowest listed frequency up to the MUF reaching the required SNR"})
    data["basic_muf"] = ((), r["basic_muf"], {"units": "MHz", "long_name": "the path's MUF that the deciles scale by"})
    data["mode_frequency"] = ("mode", modes["frequency"], {"units": "MHz", "long_name": "frequency of the mode"})
    data["mode_hops"] = ("mode", modes["hops"].astype(np.int64), {"long_name": "hop count"})
    data["mode_layer"] = ("mode", np.array(modes["layer"], dtype="<U1"), {"long_name": "layer class (E or F)"})
    data["mode_above_muf"] = ("mode", modes["above_muf"].astype(bool),
                              {"long_name": "the method's above-MUF mode (no ray lands)"})
    for k, (u, n) in _MODE_UNITS.items():
        data[k if k not in ("muf", "field", "power") else f"mode_{k}"] = ("mode", modes[k],
                                                                         {"units": u, "long_name": n})
    data["crossings"] = (("mode", "crossing", "latlon"), crossings,
                         {"units": "degrees", "long_name": "where the ray crosses 90 km (NaN padded)"})
    return xr.Dataset(
        data,
        coords={"frequency": ("frequency", r["frequency"], {"units": "MHz"}),
                "hops": ("hops", np.arange(1, max_hops + 1)),
                "latlon": ("latlon", ["latitude", "longitude"])},
        attrs={**attrs, "distance_km": float(r["distance"])},
    )


def hf_predict(tx, rx, month, hour, ssn, f, *, power=None, tx_gain=None, tx_elevation=None, rx_gain=None,
               rx_elevation=None, bandwidth=None, noise=None, required_snr=None, max_hops=None,
               threads=None, foF2_maps=None, field=None, year=None, profile=None, geometry=None, path=None):
    """Median field strength, power, noise, SNR, MUF and LUF of an HF link.

    tx, rx   [latitude, longitude] of the transmitter and receiver, degrees,
             10 km to half the circumference apart (beyond 7000 km the
             long-path field, alone and without modes from 9000 km)
    month    1 to 12;  hour  UT, hours in [0, 24];  ssn  smoothed sunspot number
    f        frequencies, MHz, from 1 to 100 (a vector)
    Keywords:""" + _OPTION_DOC + """
    Returns an xarray Dataset: over `frequency` the field (dB(1 uV/m)),
    power (dBW), snr (dB), the noise terms (dB above kT0b) and noise_power
    (dBW); muf_f and muf_e over `hops` (NaN where no ray lands), muf and luf
    (the lowest listed frequency up to the MUF whose snr reaches
    required_snr: above-MUF modes add to the SNR below the MUF, but a
    frequency above it is never the LUF);
    the modes as a table over `mode` (mode_frequency, mode_hops, mode_layer,
    mode_above_muf, elevations, group_path, apex, crossings, every loss term,
    mode_field, mode_power). Attributes record the inputs and options.

    Example:
      >>> p = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, 18, 10,
      ...                          np.arange(2, 30), power=-10)
      >>> p.snr.plot()
    """
    options = dict(power=power, tx_gain=tx_gain, tx_elevation=tx_elevation, rx_gain=rx_gain,
                   rx_elevation=rx_elevation, bandwidth=bandwidth, noise=noise, required_snr=required_snr,
                   max_hops=max_hops, threads=threads, foF2_maps=foF2_maps, field=field, year=year,
                   profile=profile, geometry=geometry, path=path)
    given = {k: v for k, v in options.items() if v is not None}
    r = _radioprop.hf_predict(tx, rx, month, hour, ssn, f, **given)
    inputs = {"tx": np.asarray(tx, dtype=np.float64), "rx": np.asarray(rx, dtype=np.float64),
              "month": float(np.asarray(month).ravel()[0]), "hour": float(np.asarray(hour).ravel()[0]),
              "ssn": float(np.asarray(ssn).ravel()[0])}
    return _dataset(r, len(r["muf_f"]), _provenance("hf_predict", inputs, options))


def _path_of(p, n):
    v = np.asarray(p, dtype=np.float64).ravel()
    if v.size != 4 or not np.all(np.isfinite(v)):
        raise ValueError(f"path {n} must be ((tx latitude, tx longitude), (rx latitude, rx longitude)) "
                         f"in degrees, not {p!r}")
    return tuple(float(x) for x in v)


class _Point(NamedTuple):
    """What a sweep keeps of one path, month, hour and sunspot number."""
    field: np.ndarray
    snr: np.ndarray
    power: np.ndarray
    noise_power: np.ndarray
    muf_f: np.ndarray
    muf_e: np.ndarray
    muf: float
    luf: float
    distance: float
    field_upper: np.ndarray
    field_lower: np.ndarray
    snr_upper: np.ndarray
    snr_lower: np.ndarray
    probability: np.ndarray
    reliability: np.ndarray


def _predict_point(path, month, hour, ssn, frequencies, options):
    """One path, month, hour and sunspot number on one thread."""
    r = _radioprop.hf_predict(path[:2], path[2:], month, hour, ssn, frequencies, threads=1, **options)
    return _Point(*(r[k] for k in _Point._fields))


def sweep_hf_predict(paths, months, hours, ssn, frequencies, *, client=None, workers=None, progress=None,
                     **options):
    """hf_predict over paths, months, hours and sunspot numbers: an xarray Dataset.

    Parameters
    ----------
    paths
        ((tx lat, tx lon), (rx lat, rx lon)) of each path, degrees
    months, hours, ssn
        the months (1..12), UT hours and sunspot numbers
    frequencies
        MHz, every task evaluates all of them
    client, workers, progress
        where the tasks run, as for the other sweeps (None: a LocalCluster
        of one single-threaded worker per core; a scheduler address; a
        distributed.Client; 'serial')
    options
        hf_predict's keywords (not threads: each task runs on one)

    Returns
    -------
    xarray.Dataset
        One task per path, month, hour and sunspot number: field, snr,
        power, noise_power and the spread about them (field_upper,
        field_lower, snr_upper, snr_lower, probability, reliability) over
        (path, month, hour, ssn, frequency), the MUFs muf_f, muf_e (path,
        month, hour, ssn, hops), muf and luf (path, month, hour, ssn), the
        path ends and distance as coordinates, and the inputs and options
        as attributes.

    Examples
    --------
    A planner's month of hours:

    >>> ds = sweep.hf_predict([((55.75, 37.58), (52.49, -1.89))], [5],
    ...                       range(24), [10], np.arange(2, 30))
    >>> ds.snr.sel(path=0, month=5, ssn=10).plot(x="hour")
    """
    import xarray as xr

    if "threads" in options:
        raise ValueError("threads: each task of a sweep runs on one thread")
    paths = [_path_of(p, n) for n, p in enumerate(paths)]
    # A single value stands for a list of one, as in the other sweeps.
    months = [int(m) if m.is_integer() else m for m in _values(months, "months")]
    hours, ssn = _values(hours, "hours"), _values(ssn, "ssn")
    frequencies = np.asarray(frequencies, dtype=np.float64).ravel()
    if not (paths and months and hours and ssn and frequencies.size):
        raise ValueError("paths, months, hours, ssn and frequencies must not be empty")
    given = {k: v for k, v in options.items() if v is not None}
    points = [(n, p, m, h, r) for n, p in enumerate(paths) for m in months for h in hours for r in ssn]
    labels = [f"path {n}, month {m:g}, hour {h:g}, ssn {r:g}" for n, p, m, h, r in points]
    arguments = [(p, m, h, r, frequencies, given) for n, p, m, h, r in points]
    results = _run(_predict_point, labels, arguments, client, workers, progress)
    shape = (len(paths), len(months), len(hours), len(ssn))

    def stack(name, extra=()):
        return np.stack([np.asarray(getattr(r, name), dtype=np.float64)
                         for r in results]).reshape(shape + extra)

    nf, nh = frequencies.size, len(results[0].muf_f)
    dims = ("path", "month", "hour", "ssn")
    data = {
        "field": (dims + ("frequency",), stack("field", (nf,)), {"units": "dB(1 uV/m)",
                                                                "long_name": "median field strength"}),
        "snr": (dims + ("frequency",), stack("snr", (nf,)), {"units": "dB", "long_name": "median SNR"}),
        "power": (dims + ("frequency",), stack("power", (nf,)), {"units": "dBW",
                                                                "long_name": "median received power"}),
        "noise_power": (dims + ("frequency",), stack("noise_power", (nf,)),
                        {"units": "dBW", "long_name": "noise power in the bandwidth"}),
        "muf_f": (dims + ("hops",), stack("muf_f", (nh,)), {"units": "MHz", "long_name": "MUF of the F modes"}),
        "muf_e": (dims + ("hops",), stack("muf_e", (nh,)), {"units": "MHz", "long_name": "MUF of the E modes"}),
        "muf": (dims, stack("muf"), {"units": "MHz", "long_name": "highest MUF"}),
        "luf": (dims, stack("luf"), {"units": "MHz", "long_name": "lowest frequency up to the MUF reaching the required SNR"}),
    }
    for k, (u, n) in _SPREAD.items():
        data[k] = (dims + ("frequency",), stack(k, (nf,)), {"units": u, "long_name": n})
    ends = np.array(paths).reshape(len(paths), 4)
    distance = stack("distance")[:, 0, 0, 0]
    return xr.Dataset(
        data,
        coords={
            "path": np.arange(len(paths)),
            "tx_lat": ("path", ends[:, 0], {"units": "degrees_north"}),
            "tx_lon": ("path", ends[:, 1], {"units": "degrees_east"}),
            "rx_lat": ("path", ends[:, 2], {"units": "degrees_north"}),
            "rx_lon": ("path", ends[:, 3], {"units": "degrees_east"}),
            "distance": ("path", distance, {"units": "km"}),
            "month": months, "hour": ("hour", hours, {"units": "h UT"}), "ssn": ssn,
            "frequency": ("frequency", frequencies, {"units": "MHz"}),
            "hops": ("hops", np.arange(1, nh + 1)),
        },
        attrs=_provenance("sweep.hf_predict", {}, options),
    )
