"""Pictures with matplotlib, as the Octave examples draw them::

    rays          rays over the plasma-frequency grid they were traced through
    coverage      the loss of one radial over range and height, with its terrain
    coverage_map  the loss of a coverage sweep at one height, over azimuth and range
    ionogram      an oblique ionogram: group path of every mode against frequency
    muf_hours     the MUF of each hop count and layer against the hour of the day
    planner       a planner's table: an hf_predict quantity over hour and
                  frequency, with each layer's MUF and the LUF
    area_map      a quantity over a latitude-longitude grid of receivers
    rays_3d       rays of pellac_3d: their ground tracks on the map and their
                  heights along the way

Each draws into the axes given (ax=) or into new ones, and returns the axes
(and the colour bar where there is one). Heights and ranges are drawn flat:
ground range along the Earth's surface, height above it.
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import TYPE_CHECKING, Any, Optional

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    import xarray as xr

__all__ = ["rays", "coverage", "coverage_map", "ionogram", "muf_hours", "planner", "area_map",
           "rays_3d"]

GROUND_LOSS = 260.0  # zorvan's value on and below the ground
LAND = (0.55, 0.4, 0.25)
SEA = (0.15, 0.35, 0.75)
# Heights below this (m) at both ends of a segment are sea, as for zorvan.
SEA_LEVEL_M = 1e-4


def _axes(ax: Any) -> Any:
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt  # type: ignore[import]

    return plt.gca()


def _frame(ax: Any, image: Any, x: tuple[float, float], y: tuple[float, float], xlabel: str,
           ylabel: str, title: Optional[str], values: str) -> Any:
    """Limits, labels, title and the colour bar of a range-height picture."""
    ax.set_xlim(*x)
    ax.set_ylim(*y)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    if title:
        ax.set_title(title)
    bar = ax.figure.colorbar(image, ax=ax)
    bar.set_label(values)
    return bar


def elevation_colours(elevations: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """RGB of each launch elevation: red at the lowest, orange in the
    middle, white at the highest."""
    e = np.asarray(elevations, dtype=np.float64).reshape(-1)
    stops = np.array([[0.80, 0.00, 0.05], [1.00, 0.55, 0.00], [1.00, 1.00, 1.00]])
    span = e.max() - e.min() if e.size else 0.0
    t = (e - e.min()) / span if span > 0 else np.zeros(e.size)
    return np.stack([np.interp(t, [0.0, 0.5, 1.0], stops[:, c]) for c in range(3)], axis=1)


def rays(grid: npt.ArrayLike, dh: float, dr: float, traced: Sequence[Any], *,
         ax: Any = None, title: Optional[str] = None, legend: bool = True) -> tuple[Any, Any]:
    """Rays drawn over a plasma-frequency grid.

    grid    (nh, nr) MHz, as radioprop.plasma returns it; row i at height
            i*dh km, column j at ground range j*dr km
    traced  rays with .range and .height (km): Ray, FanRay or LinkMode;
            with an .elevation each is coloured by its launch elevation and
            the legend names them

    Returns (axes, colour bar).
    """
    g = np.asarray(grid, dtype=np.float64)
    ax = _axes(ax)
    top, far = (g.shape[0] - 1) * dh, (g.shape[1] - 1) * dr
    image = ax.imshow(g, origin="lower", aspect="auto", cmap="viridis",
                      extent=(-dr / 2, far + dr / 2, -dh / 2, top + dh / 2))
    elevations = [getattr(r, "elevation", None) for r in traced]
    by_elevation = bool(traced) and all(e is not None for e in elevations)
    colours = (elevation_colours([float(e) for e in elevations if e is not None])
               if by_elevation else np.ones((len(traced), 3)))
    for r, c in zip(traced, colours):
        label = f"{r.elevation:g} deg" if by_elevation else None
        ax.plot(r.range, r.height, "-", color=c, linewidth=1.2, label=label)
    bar = _frame(ax, image, (0, far), (0, top), "ground range (km)", "height (km)", title,
                 "plasma frequency (MHz)")
    if by_elevation and legend:
        shown = ax.legend(loc="upper right", fontsize=7, facecolor=(0.15, 0.15, 0.15),
                          labelcolor="white")
        shown.get_frame().set_edgecolor("none")
    return ax, bar


def _ground_colour(heights: npt.NDArray[np.float64]) -> tuple[float, float, float]:
    return SEA if bool(np.all(np.abs(heights) < SEA_LEVEL_M)) else LAND


def coverage(loss: Any, terrain: npt.ArrayLike, *, xmax: Optional[float] = None,
             zmax: Optional[float] = None, limits: tuple[float, float] = (90.0, 180.0),
             ax: Any = None, title: Optional[str] = None) -> tuple[Any, Any]:
    """The loss of one radial over range and height, with its terrain.

    Parameters
    ----------
    loss
        (nr, nc) dB as radioprop.zorvan returns it (then give xmax and
        zmax, m), or one radial of a coverage sweep
        (cov.loss.sel(azimuth=...), whose coordinates are used);
        260 dB and NaN, the ground, are left blank
    terrain
        5 x M terrain table (row 0 range m, row 1 height m), drawn as
        ground, as sea where it is flat at 0
    limits
        dB of the colour scale

    Returns
    -------
    (axes, colour bar)
    """
    values = np.asarray(loss, dtype=np.float64)
    if hasattr(loss, "coords") and "range" in loss.coords:
        ranges, heights = loss["range"].values, loss["height"].values
    else:
        if xmax is None or zmax is None:
            raise ValueError("give xmax and zmax (m) with a loss array without coordinates")
        ranges = np.linspace(0.0, xmax, values.shape[0])
        heights = np.linspace(0.0, zmax, values.shape[1])
    shown = np.where(values >= GROUND_LOSS, np.nan, values).T
    t = np.asarray(terrain, dtype=np.float64)
    ax = _axes(ax)
    r_km = ranges / 1000.0
    dr = r_km[1] - r_km[0]
    dz = heights[1] - heights[0]
    image = ax.imshow(shown, origin="lower", aspect="auto", cmap="viridis_r",
                      vmin=limits[0], vmax=limits[1],
                      extent=(r_km[0] - dr / 2, r_km[-1] + dr / 2,
                              heights[0] - dz / 2, heights[-1] + dz / 2))
    bottom = heights[0] - 0.04 * (heights[-1] - heights[0])
    tx, tz = t[0] / 1000.0, t[1]
    inside = tx <= r_km[-1]
    gx = np.append(tx[inside], r_km[-1])
    gz = np.append(tz[inside], np.interp(r_km[-1], tx, tz))
    ax.fill(np.concatenate([gx, [gx[-1], gx[0]]]), np.concatenate([gz, [bottom, bottom]]),
            color=_ground_colour(tz), edgecolor="k", linewidth=0.8)
    bar = _frame(ax, image, (r_km[0], r_km[-1]), (bottom, heights[-1]), "range (km)",
                 "height (m)", title, "loss (dB)")
    return ax, bar


def coverage_map(cov: xr.Dataset, height: float, *, above_ground: bool = False,
                 limits: tuple[float, float] = (90.0, 180.0), ax: Any = None,
                 title: Optional[str] = None) -> tuple[Any, Any]:
    """The loss of a coverage sweep at one height over azimuth and range, on
    polar axes (north up, bearings clockwise; range in km). Grey: ground.

    Parameters
    ----------
    height
        m above the datum (the grid column nearest to it), or above
        the local ground with above_ground=True
    ax
        polar axes (default: new ones in the current figure)

    Returns
    -------
    (axes, colour bar)
    """
    if above_ground:
        from .sweep import loss_above_ground

        loss = loss_above_ground(cov, height).isel(height_above_ground=0)
    else:
        loss = cov.loss.sel(height=height, method="nearest")
    if ax is None:
        import matplotlib.pyplot as plt

        ax = plt.gcf().add_subplot(projection="polar")
    ax.set_theta_zero_location("N")
    ax.set_theta_direction(-1)
    # The first radial again at 360 degrees closes the circle.
    az = np.radians(np.append(cov.azimuth.values, cov.azimuth.values[0] + 360.0))
    r_km = cov.range.values / 1000.0
    values = loss.values
    ax.set_facecolor("0.75")
    ax.grid(False)
    mesh = ax.pcolormesh(az, r_km, np.append(values, values[:1], axis=0).T, cmap="viridis_r",
                         vmin=limits[0], vmax=limits[1], shading="nearest")
    ax.grid(True, alpha=0.3)
    ax.set_rticks(np.linspace(0, r_km[-1], 5)[1:])
    ax.set_rlabel_position(200)
    if title:
        ax.set_title(title, fontsize=9)
    bar = ax.figure.colorbar(mesh, ax=ax, shrink=0.8, pad=0.1)
    bar.set_label("loss (dB)")
    return ax, bar


def ionogram(modes: Sequence[Any], muf: npt.ArrayLike, hops: Sequence[int] = (1, 2, 3), *,
             distance: Optional[float] = None, ax: Any = None,
             title: Optional[str] = None, muf_e: Optional[npt.ArrayLike] = None) -> Any:
    """An oblique ionogram: the group path of every mode against frequency,
    one colour per hop count, each MUF dashed.

    modes     LinkMode list of radioprop.pellac_link
    muf       its MUF of each hop count (MHz), in the order of hops
    distance  ground range of the link (km), for the title
    muf_e     the link's muf_e: each MUF's label then names its layer

    Returns the axes.
    """
    import matplotlib.pyplot as plt

    ax = _axes(ax)
    mufs = np.asarray(muf, dtype=np.float64).reshape(-1)
    e_mufs = None if muf_e is None else np.asarray(muf_e, dtype=np.float64).reshape(-1)
    colours = plt.get_cmap("tab10").colors
    groups = [m.group for m in modes]
    span = (min(groups, default=0.0), max(groups, default=1.0))
    for k, n in enumerate(hops):
        mine = [m for m in modes if m.hops == n]
        colour = colours[k % len(colours)]
        label = f"{n} hop{'s' if n != 1 else ''}"
        if k < mufs.size and np.isfinite(mufs[k]):
            label += f", MUF {mufs[k]:.2f} MHz"
            if e_mufs is not None:
                label += f" ({'E' if e_mufs[k] == mufs[k] else 'F'} layer)"
            ax.plot([mufs[k], mufs[k]], span, "--", color=colour, linewidth=1)
        if mine:
            ax.plot([m.frequency for m in mine], [m.group for m in mine], ".", color=colour,
                    markersize=5, label=label)
    ax.grid(True, alpha=0.3)
    ax.set_xlabel("frequency (MHz)")
    ax.set_ylabel("group path (km)")
    if title is None and distance is not None:
        title = f"Oblique ionogram over {distance:g} km (dashed: MUF of each hop count)"
    if title:
        ax.set_title(title)
    if modes:
        ax.legend(loc="upper left", fontsize=8)
    return ax


def muf_hours(muf: xr.DataArray | xr.Dataset, *, ax: Any = None,
              title: Optional[str] = None) -> Any:
    """The MUF of each hop count against the hour of universal time.

    muf  a hf_muf Dataset with only the dimensions hour and hops left, e.g.
         ds.sel(path=0, month=6, ssn=100): each hop count's MUF of the F
         layer solid and of the E layer dashed, in one colour; or its muf
         alone (the higher of the two, whichever layer it is)

    Returns the axes.
    """
    import matplotlib.pyplot as plt

    ax = _axes(ax)
    colours = plt.get_cmap("tab10").colors
    layered = hasattr(muf, "data_vars") and "muf_e" in muf and "muf_f" in muf
    curves = muf.muf if hasattr(muf, "data_vars") else muf
    for k, n in enumerate(curves.hops.values):
        name = f"{n} hop{'s' if n != 1 else ''}"
        colour = colours[k % len(colours)]
        if not layered:
            ax.plot(curves.hour.values, curves.sel(hops=n).values, ".-", color=colour, label=name)
            continue
        for layer, style in (("F", "o-"), ("E", "s--")):
            values = muf[f"muf_{layer.lower()}"].sel(hops=n).values
            if np.any(np.isfinite(values)):
                ax.plot(muf.hour.values, values, style, color=colour, markersize=3,
                        label=f"{name}, {layer} layer")
    ax.grid(True, alpha=0.3)
    ax.set_xlabel("hour (UT)")
    ax.set_ylabel("MUF (MHz)")
    ax.set_xlim(float(curves.hour.min()), float(curves.hour.max()))
    ax.set_xticks(range(0, 25, 3))
    if title:
        ax.set_title(title)
    ax.legend(fontsize=8)
    return ax


def planner(ds: xr.Dataset, *, value: str = "snr", ax: Any = None, title: Optional[str] = None,
            vmin: Optional[float] = None, vmax: Optional[float] = None) -> tuple[Any, Any]:
    """A planner's table: one hf_predict quantity over hour and frequency,
    with the MUF of the F and of the E layer (white, solid and dotted), the
    LUF (red dashes) and, hatched, the hours where no listed frequency up to
    the MUF reaches the required SNR (no LUF).

    Parameters
    ----------
    ds : xarray.Dataset
        An hf_predict table with only the dimensions hour and frequency left
        (and hops), e.g. ``radioprop.hf_predict(tx, rx, 5, np.arange(24.0),
        10, f)`` or a sweep's ``ds.isel(path=0, month=0, ssn=0)``.
    value : str
        The variable drawn: 'snr' (default), 'field', 'reliability', ...
    ax, title, vmin, vmax
        The axes, the title and the limits of the colour scale.

    Returns
    -------
    (axes, colour bar)
    """
    import matplotlib.pyplot as plt

    ax = _axes(ax)
    table = ds[value].transpose("frequency", "hour")
    hours, frequencies = ds.hour.values, ds.frequency.values
    mesh = ax.pcolormesh(hours, frequencies, table.values, shading="nearest", cmap="viridis",
                         vmin=vmin, vmax=vmax)
    name = table.attrs.get("long_name", value)
    bar = plt.colorbar(mesh, ax=ax, label=name)
    # Each layer's MUF, the highest over the hop counts; the path's MUF where
    # no layer has one (beyond the modes' range).
    layers = [(layer, style) for layer, style in (("F", "-"), ("E", ":"))
              if f"muf_{layer.lower()}" in ds and bool(ds[f"muf_{layer.lower()}"].notnull().any())]
    for layer, style in layers:
        ax.plot(hours, ds[f"muf_{layer.lower()}"].max("hops").values, "w" + style, lw=2,
                label=f"MUF, {layer} layer")
    if not layers:
        ax.plot(hours, ds.muf.values, "w-", lw=2, label="MUF")
    ax.plot(hours, ds.luf.values, "r--", lw=2, label="LUF")
    # Hours without a LUF: no listed frequency up to the MUF reaches the
    # required SNR.
    unusable = np.isnan(ds.luf.values)
    if unusable.any():
        width = float(np.min(np.diff(hours))) if hours.size > 1 else 1.0
        for k, h in enumerate(hours[unusable]):
            ax.axvspan(h - width / 2, h + width / 2, facecolor="none", edgecolor="red",
                       hatch="//", lw=0, alpha=0.6, label="no usable frequency" if k == 0 else None)
    ax.set_xlabel("hour (UT)")
    ax.set_ylabel("frequency (MHz)")
    step = float(np.min(np.diff(frequencies))) / 2 if frequencies.size > 1 else 0.5
    ax.set_ylim(float(frequencies.min()) - step, float(frequencies.max()) + step)
    if title:
        ax.set_title(title)
    ax.legend(loc="upper left")
    return ax, bar


def area_map(lats: npt.ArrayLike, lons: npt.ArrayLike, values: npt.ArrayLike, *,
             transmitter: Optional[Sequence[float]] = None, label: str = "",
             ax: Any = None, title: Optional[str] = None, vmin: Optional[float] = None,
             vmax: Optional[float] = None) -> tuple[Any, Any]:
    """A quantity over a latitude-longitude grid of receivers, as hf_predict
    gives it for many paths from one transmitter.

    Parameters
    ----------
    lats, lons : array_like
        Degrees north and east of the grid's rows and columns.
    values : array_like
        (len(lats), len(lons)) values; NaN is left blank.
    transmitter : [latitude, longitude], optional
        Marked with a star.
    label : str
        The colour bar's label.
    ax, title, vmin, vmax
        The axes, the title and the limits of the colour scale.

    Returns
    -------
    (axes, colour bar)

    Notes
    -----
    No coastlines are drawn: no Debian package ships coastline data that
    matplotlib reads without a download (cartopy fetches its maps at run
    time), so the grid is drawn on plain latitude-longitude axes, their
    aspect that of the grid's middle latitude.
    """
    import matplotlib.pyplot as plt

    ax = _axes(ax)
    la, lo = np.asarray(lats, dtype=np.float64), np.asarray(lons, dtype=np.float64)
    v = np.asarray(values, dtype=np.float64)
    if v.shape != (la.size, lo.size):
        raise ValueError(f"values must be {la.size} x {lo.size} (lats x lons), not {v.shape}")
    shown = np.ma.masked_array(v, mask=np.isnan(v))  # type: ignore[no-untyped-call]
    mesh = ax.pcolormesh(lo, la, shown, shading="nearest", cmap="magma", vmin=vmin, vmax=vmax)
    bar = plt.colorbar(mesh, ax=ax, label=label)
    if transmitter is not None:
        ax.plot(transmitter[1], transmitter[0], "c*", ms=14, label="transmitter")
        ax.legend(loc="lower left")
    ax.set_xlabel("longitude (degrees east)")
    ax.set_ylabel("latitude (degrees north)")
    ax.set_aspect(1.0 / np.cos(np.radians(float(np.mean(la)))))
    if title:
        ax.set_title(title)
    return ax, bar


def rays_3d(traced: xr.Dataset, *, axes: Optional[Sequence[Any]] = None,
            title: Optional[str] = None, linestyle: str = "-", label: str = "",
            legend: bool = True) -> tuple[Any, Any]:
    """Rays of pellac_3d: ground tracks and heights.

    Parameters
    ----------
    traced : xarray.Dataset
        The rays of radioprop.pellac_3d traced with ``points=True``.
    axes : (map axes, height axes), optional
        Where to draw; default two new panels side by side.
    title : str, optional
        Over the map.
    linestyle, label : str
        Draw another fan (the other wave) over the same axes: its line
        style, and a label put before its entries in the legend.
    legend : bool
        Name the launch elevations, by which the rays are coloured.

    Returns
    -------
    (map axes, height axes). The map shows each ray's path over the ground
    (latitude against longitude, the aspect of the middle latitude) with
    its landings marked; the other panel its height against the distance
    from the origin along the ground.
    """
    from .geodesy import great_circle

    if "point_latitude" not in traced:
        raise ValueError("rays_3d needs the rays' points: pellac_3d(..., points=True)")
    if axes is None:
        import matplotlib.pyplot as plt

        _, made = plt.subplots(1, 2, figsize=(11, 4.6), constrained_layout=True)
        axes = list(made)
    ground, heights = axes[0], axes[1]
    elevations = traced.elevation.values
    kinds = np.unique(elevations)
    import matplotlib as mpl

    colours = mpl.colormaps["viridis"](np.linspace(0.0, 0.8, kinds.size))
    named: set[float] = set()
    for i in range(traced.sizes["ray"]):
        r = traced.isel(ray=i)
        k = int(r.point_count)
        lat, lon = r.point_latitude.values[:k], r.point_longitude.values[:k]
        e = float(elevations[i])
        colour = colours[int(np.searchsorted(kinds, e))]
        name = None if e in named else f"{label}{e:g} deg"
        named.add(e)
        ground.plot(lon, lat, linestyle=linestyle, color=colour, linewidth=1.2, label=name)
        h = int(r.hop_count)
        ground.plot(r.landing_longitude.values[:h], r.landing_latitude.values[:h], "o",
                    color=colour, ms=3)
        along = (np.asarray(great_circle([lat[0], lon[0]], np.stack([lat, lon], axis=1)).distance)
                 if k else np.zeros(0))
        heights.plot(along, r.point_height.values[:k], linestyle=linestyle, color=colour,
                     linewidth=1.2)
    ground.set_xlabel("longitude (degrees east)")
    ground.set_ylabel("latitude (degrees north)")
    lats = traced.point_latitude.values
    if np.isfinite(lats).any():
        ground.set_aspect(1.0 / np.cos(np.radians(float(np.nanmean(lats)))))
    heights.set_xlabel("distance from the origin along the ground (km)")
    heights.set_ylabel("height (km)")
    heights.set_ylim(bottom=0)
    if title:
        ground.set_title(title)
    if legend and named:
        ground.legend(loc="best", fontsize=7)
    return ground, heights
