"""HF signal strength of a link: hf_predict and its sweep over paths and times.

hf_predict builds the climatological ionosphere along the great circle,
finds the modes as traced rays that land at the receiver and evaluates the
CCIR/ITU-R short-path method's losses for each at the ray's own geometry;
above the MUF of a hop count the method's above-MUF mode stands in, with the
ray-traced MUF. The noise is the method's atmospheric (CCIR maps), man-made
and galactic noise at the receiver.
"""

from __future__ import annotations

import datetime
import warnings
from typing import TYPE_CHECKING, Any, Callable, Literal, Optional, Sequence

import numpy as np
import numpy.typing as npt

from . import _radioprop
from ._tasks import (DB, DB_UV_M, TASK_ERRORS, ClientLike, Failed, Values, _is_ends, _run, _values,
                     check_errors, failed_labels, provenance)

if TYPE_CHECKING:
    import xarray as xr

__all__ = ["hf_predict", "sweep_hf_predict"]

Array = npt.NDArray[Any]
#: Man-made noise environments.
Noise = Literal["city", "residential", "rural", "quiet rural"]
_LUF = "lowest listed frequency up to the MUF reaching the required SNR"

_TITLE = "Median HF sky-wave field strength, power, noise and SNR"
_REFERENCES = ("CCIR/ITU-R short-path field-strength method with the CCIR noise maps; "
               "modes by ray tracing through the radioprop climatological ionosphere")
# hf_predict's keywords, in its order.
KEYWORDS = ("power", "tx_gain", "tx_elevation", "rx_gain", "rx_elevation", "bandwidth", "noise",
            "required_snr", "max_hops", "threads", "foF2_maps", "field", "year", "profile",
            "geometry", "path")


def _provenance(call: str, inputs: dict[str, Any], options: dict[str, Any],
                failed: Sequence[str] = ()) -> dict[str, Any]:
    """The package's attributes, with every keyword of hf_predict recorded."""
    recorded = dict(inputs)
    recorded.update((k, options.get(k)) for k in KEYWORDS if k != "threads" or k in options)
    return provenance(call, recorded, title=_TITLE, references=_REFERENCES, failed=failed)


_UNITS = {
    "field": (DB_UV_M, "median field strength in dB(1 uV/m), power sum of the modes"),
    "power": ("dBW", "median received power"),
    "snr": (DB, "median signal-to-noise ratio in the bandwidth"),
    "noise_atmospheric": (DB, "atmospheric noise factor above kT0b"),
    "noise_man_made": (DB, "man-made noise factor above kT0b"),
    "noise_galactic": (DB, "galactic noise factor above kT0b"),
    "noise_total": (DB, "power sum of the three noise factors above kT0b"),
    "noise_power": ("dBW", "noise power in the bandwidth"),
}

# The spread about the medians, by frequency.
_SPREAD = {
    "field_upper": (DB_UV_M, "field strength in dB(1 uV/m) exceeded on 10 % of the days"),
    "field_lower": (DB_UV_M, "field strength in dB(1 uV/m) exceeded on 90 % of the days"),
    "snr_upper": (DB, "SNR exceeded on 10 % of the days"),
    "snr_lower": (DB, "SNR exceeded on 90 % of the days"),
    "probability": ("1", "fraction of the days on which a mode's MUF exceeds the frequency"),
    "reliability": ("%", "basic circuit reliability: days on which the SNR reaches required_snr"),
}
_UNITS.update(_SPREAD)

_MODE_UNITS = {
    "launch_elevation": ("degree", "launch elevation"),
    "arrival_elevation": ("degree", "arrival elevation"),
    "group_path": ("km", "group path of the ray (virtual slant range without a ray)"),
    "apex": ("km", "highest height of the ray (NaN without a ray)"),
    "muf": ("MHz", "basic MUF of the mode's layer and hop count"),
    "loss_free_space": (DB, "free-space loss over the group path"),
    "loss_absorption": (DB, "ionospheric absorption"),
    "loss_above_muf": (DB, "above-the-MUF loss"),
    "loss_ground": (DB, "ground-reflection loss"),
    "loss_auroral": (DB, "auroral and other losses"),
    "loss_other": (DB, "losses not otherwise included"),
    "basic_loss": (DB, "basic transmission loss"),
    "field": (DB_UV_M, "median field strength of the mode in dB(1 uV/m)"),
    "power": ("dBW", "median received power of the mode"),
    "probability": ("1", "fraction of the days on which the mode's MUF exceeds its frequency"),
}


# The ray at each layer's traced MUF, over hops: NaN without one; the flag
# 1 where the MUF lies above the search's highest probe (NaN in a table
# where the point failed).
_MUF_RAYS = {f"muf_{layer}_{part}": meta
             for layer in ("f", "e")
             for part, meta in (
                 ("elevation", {"units": "degree",
                                "long_name": f"launch elevation of the ray at the {layer.upper()} MUF"}),
                 ("group", {"units": "km", "long_name": f"group path of the ray at the {layer.upper()} MUF"}),
                 ("lower_bound", {"long_name": f"the {layer.upper()} MUF lies above the search's highest probe"}))}

# The data variables of a table of points and of a sweep, each with its
# extent: one value per frequency, per hop count, or per point. With
# "distance" (a coordinate) these are the keys of hf_predict_points.
_POINT_VARIABLES: dict[str, tuple[str, dict[str, str]]] = {
    **{k: ("frequency", {"units": u, "long_name": n}) for k, (u, n) in _UNITS.items()},
    "mode_count": ("frequency", {"long_name": "number of modes (NaN where the point failed)"}),
    "muf_f": ("hops", {"units": "MHz", "long_name": "MUF of the F modes"}),
    "muf_e": ("hops", {"units": "MHz", "long_name": "MUF of the E modes"}),
    **{k: ("hops", meta) for k, meta in _MUF_RAYS.items()},
    "muf": ("point", {"units": "MHz", "long_name": "highest MUF of any layer and hop count"}),
    "luf": ("point", {"units": "MHz", "long_name": _LUF}),
    "basic_muf": ("point", {"units": "MHz", "long_name": "the path's MUF that the deciles scale by"}),
}


def _point_variables(dims: tuple[str, ...], values: Callable[[str, str], Array]) -> dict[str, Any]:
    """The data variables over dims (and frequency or hops); values(key,
    extent) gives each one's array."""
    return {k: (dims + ((extent,) if extent != "point" else ()), values(k, extent), attrs)
            for k, (extent, attrs) in _POINT_VARIABLES.items()}


def _dataset(r: dict[str, Any], max_hops: int, attrs: dict[str, Any]) -> xr.Dataset:
    import xarray as xr

    modes = r["modes"]
    nm = len(modes["layer"])
    width = 2 * max_hops
    crossings = np.full((nm, width, 2), np.nan)
    for i, c in enumerate(modes["crossings"]):
        c = np.asarray(c).reshape(-1, 2)
        crossings[i, :len(c)] = c
    data: dict[str, Any] = {k: ("frequency", r[k], {"units": u, "long_name": n})
                            for k, (u, n) in _UNITS.items()}
    data["mode_count"] = ("frequency", r["mode_count"].astype(np.int64), {"long_name": "number of modes"})
    data["muf_f"] = ("hops", r["muf_f"], {"units": "MHz", "long_name": "MUF of the F modes"})
    data["muf_e"] = ("hops", r["muf_e"], {"units": "MHz", "long_name": "MUF of the E modes"})
    for k, meta in _MUF_RAYS.items():
        values = r[k].astype(bool) if k.endswith("_lower_bound") else r[k]
        data[k] = ("hops", values, meta)
    data["muf"] = ((), r["muf"], {"units": "MHz", "long_name": "highest MUF of any layer and hop count"})
    data["luf"] = ((), r["luf"], {"units": "MHz", "long_name": _LUF})
    data["basic_muf"] = ((), r["basic_muf"], {"units": "MHz", "long_name": "the path's MUF that the deciles scale by"})
    data["mode_frequency"] = ("mode", modes["frequency"], {"units": "MHz", "long_name": "frequency of the mode"})
    data["mode_hops"] = ("mode", modes["hops"].astype(np.int64), {"long_name": "hop count"})
    data["mode_layer"] = ("mode", np.array(modes["layer"], dtype="<U1"), {"long_name": "layer class (E or F)"})
    data["mode_above_muf"] = ("mode", modes["above_muf"].astype(bool),
                              {"long_name": "the method's above-MUF mode (no ray lands)"})
    for k, (u, n) in _MODE_UNITS.items():
        data[k if k not in ("muf", "field", "power", "probability") else f"mode_{k}"] = ("mode", modes[k],
                                                                         {"units": u, "long_name": n})
    data["crossings"] = (("mode", "crossing", "latlon"), crossings,
                         {"units": "degree", "long_name": "where the ray crosses 90 km (NaN padded)"})
    return xr.Dataset(
        data,
        coords={"frequency": ("frequency", r["frequency"], {"units": "MHz"}),
                "hops": ("hops", np.arange(1, max_hops + 1)),
                "latlon": ("latlon", ["latitude", "longitude"])},
        attrs={**attrs, "distance_km": float(r["distance"])},
    )


def _is_time(value: Any) -> bool:
    a = np.asarray(value)
    return a.dtype.kind == "M" or (a.dtype == object and a.size > 0 and
                                   all(isinstance(v, datetime.datetime) for v in a.ravel()))


def _month_and_hour(times: Any) -> tuple[Array, Array, Array]:
    """UT datetimes (naive ones are UT, aware ones converted) as datetime64,
    months and fractional UT hours."""
    a = np.asarray(times)
    if a.dtype == object:
        utc = [t.astimezone(datetime.timezone.utc).replace(tzinfo=None) if t.tzinfo else t
               for t in a.ravel()]
        a = np.array(utc, dtype="datetime64[us]").reshape(a.shape)
    a = a.astype("datetime64[us]")
    if np.isnat(a).any():
        raise ValueError("month: a time must not be NaT")
    months = (a.astype("datetime64[M]").astype(np.int64) % 12 + 1).astype(np.float64)
    hours = (a - a.astype("datetime64[D]")).astype(np.int64) / 3.6e9
    return a, months, hours


def _axis(value: Any, name: str) -> tuple[bool, Array]:
    """(is an axis, values): a scalar is no axis; a sequence or array is one."""
    if np.ndim(value) == 0:
        return False, np.asarray([value], dtype=object)
    out = np.asarray(value, dtype=object)
    if out.ndim != 1:
        raise ValueError(f"{name} must be one value or a 1-D sequence, not of shape {out.shape}")
    return True, out


def _ends(value: Any, name: str) -> tuple[bool, list[Any]]:
    """[lat, lon] of one place (no axis) or an (n, 2) array of places."""
    a = np.asarray(value, dtype=object)
    if a.ndim == 2 and a.shape[1] == 2 and not isinstance(value, np.ma.MaskedArray):
        return True, [value[i] for i in range(a.shape[0])]
    return False, [value]


def hf_predict(tx: npt.ArrayLike, rx: npt.ArrayLike, month: Any, hour: Any, ssn: Any,
               f: npt.ArrayLike, *, power: Optional[float] = None,
               tx_gain: Optional[npt.ArrayLike] = None,
               tx_elevation: Optional[npt.ArrayLike] = None,
               rx_gain: Optional[npt.ArrayLike] = None,
               rx_elevation: Optional[npt.ArrayLike] = None, bandwidth: Optional[float] = None,
               noise: Optional[Noise] = None, required_snr: Optional[float] = None,
               max_hops: Optional[int] = None, threads: Optional[int] = None,
               foF2_maps: Optional[Literal["ursi", "ccir"]] = None,
               field: Optional[Literal["dipole", "igrf"]] = None, year: Optional[float] = None,
               profile: Optional[Literal["text", "consistent"]] = None,
               geometry: Optional[Literal["rays", "method"]] = None,
               path: Optional[Literal["short", "long"]] = None,
               errors: Literal["raise", "nan"] = "raise") -> xr.Dataset:
    """Median field strength, power, noise, SNR, MUF and LUF of HF links.

    One call evaluates one link, or a whole planner's table: paths, months,
    hours and sunspot numbers given as arrays are crossed with each other
    and run at once on the library's threads (one point per thread).

    Parameters
    ----------
    tx, rx : array_like
        ``[latitude, longitude]`` of the transmitter and receiver in degrees
        (the package's order for a place), 10 km to half the circumference
        apart (beyond 7000 km the long-path field, alone and without modes
        from 9000 km); or ``(n, 2)`` arrays of n paths (dimension ``path``).
    month : int, datetime or array_like
        Month, 1 to 12 (an array: dimension ``month``). A
        ``datetime.datetime`` or ``numpy.datetime64`` (or an array of them,
        dimension ``time``) gives the month and the UT hour at once: then
        `hour` is None. Naive datetimes are UT.
    hour : float, array_like or None
        UT in hours, fractional hours too, in [0, 24) (an array: dimension
        ``hour``).
    ssn : float or array_like
        12-month smoothed sunspot number (an array: dimension ``ssn``).
    f : array_like
        Frequencies in MHz, from 1 to 100 (dimension ``frequency``).
    power : float, optional
        Transmitter power in dB(1 kW), -90 to 40 (1 uW to 10 MW), default 0
        (1 kW): 100 W is -10, not 100.
    tx_gain, rx_gain : float or array_like, optional
        Antenna gains in dBi, -100 to 40: a number (default 0), or gains by
        elevation with `tx_elevation` / `rx_elevation`.
    tx_elevation, rx_elevation : array_like, optional
        Elevations of the gain table in degrees, increasing in [0, 90], one
        per gain and only with the gains; linear between, held at the ends.
    bandwidth : float, optional
        Receiver bandwidth in Hz, 0.01 to 1e6, default 3000.
    noise : {'city', 'residential', 'rural', 'quiet rural'}, optional
        Man-made noise at the receiver, default 'residential'.
    required_snr : float, optional
        SNR in dB that the LUF must reach, default 10.
    max_hops : int, optional
        Largest hop count, 1 to 10, default 6.
    threads : int, optional
        None or 0: RADIOPROP_THREADS when set, else every core. The result
        does not depend on it.
    foF2_maps : {'ursi', 'ccir'}, optional
        The ionospheric model's foF2 coefficients.
    field : {'dipole', 'igrf'}, optional
        The magnetic field of the model (``'igrf'`` needs `year`).
    year : float, optional
        Decimal year of the IGRF field, 1900 to 2030, with ``field='igrf'``
        and only with it (the model's options are checked as plasma checks
        them).
    profile : {'text', 'consistent'}, optional
        The model's F2 peak height.
    geometry : {'rays', 'method'}, optional
        ``'rays'`` (default), or the method's straight-line geometry and
        basic MUFs in place of the rays.
    path : {'short', 'long'}, optional
        The great circle's short arc (default) or the long way round (the
        long-path field alone).
    errors : {'raise', 'nan'}
        For tables: ``'raise'`` (default) raises the first failed point's
        error; ``'nan'`` keeps the good points, leaves NaN in the failed
        ones and names them in the attribute ``failed``.

    Returns
    -------
    xarray.Dataset
        Over ``frequency``: field (dB(1 uV/m)), power (dBW), snr (dB), the
        noise terms (dB above kT0b) and noise_power (dBW), mode_count;
        muf_f and muf_e over ``hops`` (NaN where no ray lands), muf and
        luf (MHz): the LUF is the lowest listed frequency up to the MUF
        whose snr reaches `required_snr` (above-MUF modes add to the SNR
        below the MUF, but a frequency above it is never the LUF). For one
        link also the ray at each traced MUF over ``hops``
        (muf_f_elevation, muf_f_group, muf_f_lower_bound and the same for
        E; NaN without one) and the modes as a table over ``mode``
        (mode_frequency, mode_hops, mode_layer, mode_above_muf, elevations,
        group_path, apex, crossings, every loss term, mode_field,
        mode_power, mode_probability): take ``ds[["field", "snr"]].to_dataframe()`` for a
        table by frequency, since ``ds.to_dataframe()`` crosses every
        dimension. For a table the dimensions ``path``, ``month``,
        ``hour`` (or ``time``) and ``ssn`` of the inputs given as arrays
        come first; the mode table is left out. Attributes record the
        inputs.

    Raises
    ------
    ValueError
        For a value that cannot be used, named after the input.
    TypeError
        For an input that is not a number (text, None, bool, complex).

    Warns
    -----
    UserWarning
        When a frequency is listed twice, and when no frequency gives a
        field.

    Examples
    --------
    >>> import numpy as np, radioprop
    >>> p = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, 18, 10,
    ...                          np.arange(2.0, 30.0), power=-10, geometry="method")
    >>> p.snr.dims
    ('frequency',)
    >>> day = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, np.arange(24.0), 10,
    ...                            [7.0, 14.0], geometry="method")
    >>> day.snr.dims
    ('hour', 'frequency')
    """
    options = dict(power=power, tx_gain=tx_gain, tx_elevation=tx_elevation, rx_gain=rx_gain,
                   rx_elevation=rx_elevation, bandwidth=bandwidth, noise=noise,
                   required_snr=required_snr, max_hops=max_hops, threads=threads,
                   foF2_maps=foF2_maps, field=field, year=year, profile=profile,
                   geometry=geometry, path=path)
    check_errors(errors)
    given = {k: v for k, v in options.items() if v is not None}
    _frequency_warnings(f)
    timed = _is_time(month)
    if timed and hour is not None:
        raise ValueError("hour must be None when month is a time (it gives the hour)")
    paths_tx, txs = _ends(tx, "tx")
    paths_rx, rxs = _ends(rx, "rx")
    if paths_tx != paths_rx or len(txs) != len(rxs):
        raise ValueError("tx and rx must both be one [latitude, longitude] or both (n, 2) "
                         "arrays of the same n")
    if timed:
        is_axis, values = _axis(month, "month")
        times, months, hours = _month_and_hour(values.tolist() if values.dtype == object
                                               else values)
    else:
        month_axis, months = _axis(month, "month")
        hour_axis, hours = _axis(hour, "hour")
    ssn_axis, ssns = _axis(ssn, "ssn")
    if not (paths_tx or (timed and is_axis) or (not timed and (month_axis or hour_axis))
            or ssn_axis):
        r = _radioprop.hf_predict(tx, rx, month if not timed else months[0],
                                  hour if not timed else hours[0], ssn, f, **given)
        inputs = {"tx": tx, "rx": rx, "month": np.asarray(month).ravel()[0] if not timed
                  else int(months[0]), "hour": hour if not timed else float(hours[0]),
                  "ssn": ssn}
        ds = _dataset(r, len(r["muf_f"]), _provenance("hf_predict", inputs, options))
        _result_warnings(ds)
        return ds
    return _table(txs, rxs, paths_tx, months, hours, ssns, f, given, options, errors,
                  timed, (timed and is_axis, not timed and month_axis,
                          not timed and hour_axis, ssn_axis),
                  times if timed else None)


def _frequency_warnings(f: Any) -> None:
    try:
        v = np.asarray(f, dtype=np.float64).ravel()
    except (TypeError, ValueError):
        return  # the reader names it
    values, counts = np.unique(v[np.isfinite(v)], return_counts=True)
    if (counts > 1).any():
        twice = ", ".join(f"{x:g}" for x in values[counts > 1])
        warnings.warn(f"f lists {twice} MHz more than once: each is computed again",
                      stacklevel=3)


def _result_warnings(ds: Any) -> None:
    if ds.sizes.get("frequency", 0) and bool(np.isnan(ds.field.values).all()):
        warnings.warn("no frequency gives a field: no mode reaches the receiver (too few "
                      "hops for the distance, or the frequencies lie above the MUF)",
                      stacklevel=3)


def _table(txs: list[Any], rxs: list[Any], has_paths: bool, months: Array, hours: Array,
           ssns: Array, f: Any, given: dict[str, Any], options: dict[str, Any], errors: str,
           timed: bool, axes: tuple[bool, bool, bool, bool], times: Optional[Array]) -> xr.Dataset:
    import xarray as xr

    n_path, n_a, n_b, n_s = len(txs), len(months), 1 if timed else len(hours), len(ssns)
    points = [(p, a, b, s) for p in range(n_path) for a in range(n_a) for b in range(n_b)
              for s in range(n_s)]

    def label(p: int, a: int, b: int, s: int) -> str:
        where = [f"path {p}"] if has_paths else []
        if timed:
            where.append(f"time {np.asarray(times).ravel()[a]}")
        else:
            where += [f"month {_text(months[a])}", f"hour {_text(hours[b])}"]
        return ", ".join(where + [f"ssn {_text(ssns[s])}"])

    r = _radioprop.hf_predict_points(
        [txs[p] for p, a, b, s in points], [rxs[p] for p, a, b, s in points],
        [months[a] for p, a, b, s in points],
        [hours[a] if timed else hours[b] for p, a, b, s in points],
        [ssns[s] for p, a, b, s in points], f, [label(*q) for q in points], **given)
    failed = [m for m in r["errors"] if m is not None]
    if failed and errors == "raise":
        raise ValueError(failed[0])
    shape = (n_path, n_a, n_b, n_s)
    full = ("path", "time" if timed else "month", "hour", "ssn")
    time_axis, month_axis, hour_axis, ssn_axis = axes
    on = (has_paths, time_axis if timed else month_axis, hour_axis, ssn_axis)
    keep = [d for d, kept in zip(full, on) if kept]
    index: tuple[Any, ...] = tuple(slice(None) if d in keep else 0 for d in full)
    frequency = r["frequency"] if len(r["frequency"]) else np.asarray(f, dtype=np.float64).ravel()
    nh = r["muf_f"].shape[1]

    def cube(name: str, extra: tuple[int, ...] = ()) -> Array:
        values: Array = np.asarray(r[name]).reshape(shape + extra)[index]
        return values

    data = _point_variables(tuple(keep), lambda k, extent: cube(
        k, {"frequency": (len(frequency),), "hops": (nh,), "point": ()}[extent]))
    coords: dict[str, Any] = {"frequency": ("frequency", frequency, {"units": "MHz"}),
                              "hops": ("hops", np.arange(1, nh + 1))}
    ends = np.array([np.asarray(t, dtype=np.float64).ravel()[:2].tolist() +
                     np.asarray(x, dtype=np.float64).ravel()[:2].tolist()
                     for t, x in zip(txs, rxs)])
    distance = _path_distances(np.asarray(r["distance"]).reshape(n_path, -1))
    place: tuple[str, ...] = ("path",) if has_paths else ()
    pick: Any = slice(None) if has_paths else 0
    for i, (name, units) in enumerate((("tx_lat", "degrees_north"), ("tx_lon", "degrees_east"),
                                       ("rx_lat", "degrees_north"), ("rx_lon", "degrees_east"))):
        coords[name] = (place, ends[pick, i], {"units": units})
    coords["distance"] = (place, distance[pick], {"units": "km"})
    if has_paths:
        coords["path"] = np.arange(n_path)
    def coordinate(dim: str, values: Any, attrs: Optional[dict[str, str]] = None) -> tuple[Any, ...]:
        values = np.asarray(values)
        return (dim, values, attrs or {}) if dim in keep else ((), values[0], attrs or {})

    hour_attrs = {"units": "h", "long_name": "universal time"}
    if times is not None:
        coords["time"] = coordinate("time", times.ravel())
        coords["month"] = ((("time",) if "time" in keep else ()),) + coordinate(
            "time", months.astype(np.int64))[1:]
        coords["hour"] = ((("time",) if "time" in keep else ()),) + coordinate(
            "time", hours, hour_attrs)[1:]
    else:
        coords["month"] = coordinate("month", np.asarray(months, dtype=np.float64))
        coords["hour"] = coordinate("hour", np.asarray(hours, dtype=np.float64), hour_attrs)
    coords["ssn"] = coordinate("ssn", np.asarray(ssns, dtype=np.float64))
    attrs = _provenance("hf_predict", {}, options, failed)
    ds = xr.Dataset(data, coords=coords, attrs=attrs)
    return ds


def _path_distances(by_path: Array) -> Array:
    """One distance a path (a row of its points), from any of its points that
    succeeded; NaN only where all of them failed."""
    return np.array([row[np.isfinite(row)][0] if np.isfinite(row).any() else np.nan
                     for row in by_path], dtype=np.float64)


def _text(v: Any) -> str:
    try:
        return f"{float(v):g}"
    except (TypeError, ValueError):
        return repr(v)


def _path_of(p: Any, n: int) -> tuple[float, float, float, float]:
    v = np.asarray(p, dtype=np.float64).ravel()
    if v.size != 4 or not np.all(np.isfinite(v)):
        raise ValueError(f"path {n} must be ((tx latitude, tx longitude), (rx latitude, rx longitude)) "
                         f"in degrees, not {p!r}")
    return (float(v[0]), float(v[1]), float(v[2]), float(v[3]))


def _sweep_paths(paths: Any) -> list[tuple[float, float, float, float]]:
    """Paths as ((tx lat, tx lon), (rx lat, rx lon)) each; one such path alone too."""
    return [_path_of(p, n) for n, p in enumerate([paths] if _is_ends(paths) else list(paths))]


def _predict_point(path: tuple[float, float, float, float], month: float, hour: float,
                   ssn: float, frequencies: Array, options: dict[str, Any]) -> dict[str, Any]:
    """One path, month, hour and sunspot number on one thread: what a table
    of points keeps of it, by key."""
    r = _radioprop.hf_predict(path[:2], path[2:], month, hour, ssn, frequencies, threads=1, **options)
    return {k: r[k] for keys in _radioprop.hf_predict_outputs().values() for k in keys}


def sweep_hf_predict(paths: Any, months: Values, hours: Values, ssn: Values,
                     frequencies: npt.ArrayLike, *, client: ClientLike = None,
                     workers: Optional[int] = None, progress: Optional[bool] = None,
                     errors: Literal["raise", "nan"] = "raise", **options: Any) -> xr.Dataset:
    """hf_predict over paths, months, hours and sunspot numbers on a Dask cluster.

    For one machine, radioprop.hf_predict takes the same arrays and runs them
    on the library's threads; this sweep is for a cluster of several.

    Parameters
    ----------
    paths : sequence
        ``((tx lat, tx lon), (rx lat, rx lon))`` of each path in degrees, or
        of one path.
    months, hours, ssn : float or sequence
        The months (1 to 12), UT hours and sunspot numbers.
    frequencies : array_like
        MHz; every task evaluates all of them.
    client, workers, progress
        Where the tasks run, as for the other sweeps (None: a LocalCluster of
        RADIOPROP_THREADS or one single-threaded worker per core; a
        scheduler address; a distributed.Client; 'serial').
    errors : {'raise', 'nan'}
        'raise' (default): the first failed task's error. 'nan': the good
        results are kept, the failed tasks' cells are NaN and their messages
        in the attribute ``failed``.
    **options
        hf_predict's keywords (not threads: each task runs on one).

    Returns
    -------
    xarray.Dataset
        The variables of hf_predict's table of points over (path, month,
        hour, ssn): field, snr, power, the noise and the spread about them
        (field_upper, field_lower, snr_upper, snr_lower, probability,
        reliability) and mode_count over frequency; the MUFs muf_f, muf_e
        and the rays at them (muf_f_elevation, muf_f_group,
        muf_f_lower_bound and the same for E) over hops; muf, luf and
        basic_muf; the path ends and distance as coordinates, and the
        inputs as attributes.

    Examples
    --------
    >>> ds = sweep.hf_predict(((55.75, 37.58), (52.49, -1.89)), 5, range(24), 10,
    ...                       np.arange(2.0, 30.0), geometry="method")  # doctest: +SKIP
    >>> ds.snr.sel(path=0, month=5, ssn=10).plot(x="hour")  # doctest: +SKIP
    """
    import xarray as xr

    keep = check_errors(errors)
    if "threads" in options:
        raise ValueError("threads: each task of a sweep runs on one thread")
    paths = _sweep_paths(paths)
    # A single value stands for a list of one, as in the other sweeps.
    months = [int(m) if m.is_integer() else m for m in _values(months, "months")]
    hours, ssn = _values(hours, "hours"), _values(ssn, "ssn")
    frequencies = np.asarray(frequencies, dtype=np.float64).ravel()
    if not (paths and months and hours and ssn and frequencies.size):
        raise ValueError("paths, months, hours, ssn and frequencies must not be empty")
    given = {k: v for k, v in options.items() if v is not None}
    points = [(n, p, m, h, r) for n, p in enumerate(paths) for m in months for h in hours for r in ssn]
    labels = [f"path {n}, month {m:g}, hour {h:g}, ssn {r:g}" for n, p, m, h, r in points]
    # What the reader can check, before the cluster starts.
    for label, (n, p, m, h, r) in zip(labels, points):
        try:
            _radioprop.hf_predict_check(p[:2], p[2:], m, h, r, frequencies, threads=1, **given)
        except TASK_ERRORS as e:
            if not keep:
                raise type(e)(f"{label}: {e}") from None
    arguments = [(p, m, h, r, frequencies, given) for n, p, m, h, r in points]
    results = _run(_predict_point, labels, arguments, client, workers, progress, keep=keep)
    failed = failed_labels(results)
    nh = next((len(r["muf_f"]) for r in results if not isinstance(r, Failed)),
              int(given.get("max_hops", 6)))
    nf = frequencies.size
    extra = {"frequency": (nf,), "hops": (nh,), "point": ()}
    nan = {k: np.full(extra[extent], np.nan)
           for extent, keys in _radioprop.hf_predict_outputs().items() for k in keys}
    results = [nan if isinstance(r, Failed) else r for r in results]
    shape = (len(paths), len(months), len(hours), len(ssn))

    def stack(name: str, extra: tuple[int, ...] = ()) -> Array:
        return np.stack([np.asarray(r[name], dtype=np.float64) for r in results]).reshape(shape + extra)

    data = _point_variables(("path", "month", "hour", "ssn"), lambda k, extent: stack(k, extra[extent]))
    ends = np.array(paths).reshape(len(paths), 4)
    distance = _path_distances(stack("distance").reshape(len(paths), -1))
    attrs = _provenance("sweep.hf_predict", {}, options, failed)
    return xr.Dataset(
        data,
        coords={
            "path": np.arange(len(paths)),
            "tx_lat": ("path", ends[:, 0], {"units": "degrees_north"}),
            "tx_lon": ("path", ends[:, 1], {"units": "degrees_east"}),
            "rx_lat": ("path", ends[:, 2], {"units": "degrees_north"}),
            "rx_lon": ("path", ends[:, 3], {"units": "degrees_east"}),
            "distance": ("path", distance, {"units": "km"}),
            "month": months, "hour": ("hour", hours, {"units": "h", "long_name": "universal time"}),
            "ssn": ssn,
            "frequency": ("frequency", frequencies, {"units": "MHz"}),
            "hops": ("hops", np.arange(1, nh + 1)),
        },
        attrs=attrs,
    )
