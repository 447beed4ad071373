"""plasma_volume and pellac_3d from Python: the values of the MEX functions on
the same input, the Datasets' conventions, the errors."""

import numpy as np
import pytest

import radioprop
from conftest import octave_values, same_bits

LAT, LON, HEIGHTS = np.arange(38.0, 53.0), np.arange(2.0, 19.0), np.arange(0.0, 402.0, 6.0)
TIME = (6, 12, 0, 100)
ORIGIN = [45, 10]
ELEVATIONS = [5, 15, 25, 35]
HOP_NAMES = ["landing_latitude", "landing_longitude", "ground_range", "arrival_bearing",
             "arrival_elevation", "group_path", "phase_path", "apex_height", "apex_latitude",
             "apex_longitude", "deviation", "absorption", "loss", "axial_ratio", "tilt"]
POINT_NAMES = ["point_latitude", "point_longitude", "point_height", "point_group_path",
               "point_phase_path", "point_absorption"]


@pytest.fixture(scope="module")
def volume():
    return radioprop.plasma_volume(LAT, LON, HEIGHTS, *TIME, field="igrf", year=2020.5)


def octave_range(a):
    return f"{a[0]:g}:{a[1] - a[0]:g}:{a[-1]:g}"


@pytest.mark.parametrize("wave", ["O", "X"])
def test_bits_equal_to_the_mex_functions(volume, wave):
    rays = radioprop.pellac_3d(ORIGIN, ELEVATIONS, 40, 9, volume, wave=wave, points=True,
                               max_hops=2, threads=3)
    setup = [f"vol = plasma_volume({octave_range(LAT)}, {octave_range(LON)}, "
             f"{octave_range(HEIGHTS)}, {', '.join(map(str, TIME))},"
             " struct('field', 'igrf', 'year', 2020.5));",
             f"r = pellac_3d({ORIGIN}, {ELEVATIONS}, 40, 9, vol,"
             f" struct('wave', '{wave}', 'max_hops', 2, 'threads', 1));"]
    volume_fields = ["fp", "b_north", "b_east", "b_down", "nu", "collisions"]
    per_ray = ["hops", "[r(%d).lat r(%d).lon r(%d).height r(%d).group r(%d).phase"
               " r(%d).absorption]", "steps", "ending"]
    expressions = [f"vol.{f}(:)" for f in volume_fields]
    for i in range(1, len(ELEVATIONS) + 1):
        expressions += [f"r({i}).hops", per_ray[1].replace("%d", str(i)), f"r({i}).steps",
                        f"r({i}).ending"]
    values = iter(octave_values(setup, expressions))
    for f in volume_fields:
        got = volume[f].transpose(*[d for d in ("latitude", "longitude", "height")
                                    if d in volume[f].dims] or volume[f].dims).values
        assert same_bits(np.ravel(got, order="F").reshape(-1, 1), next(values)), f
    assert rays.hop_count.max() > 0
    for i in range(len(ELEVATIONS)):
        ray = rays.isel(ray=i)
        h, k = int(ray.hop_count), int(ray.point_count)
        hops = np.stack([ray[n].values[:h] for n in HOP_NAMES], axis=1)
        assert same_bits(hops, next(values).reshape(h, 15))
        track = np.stack([ray[n].values[:k] for n in POINT_NAMES], axis=1)
        assert same_bits(track, next(values))
        assert int(ray.steps) == next(values)[0, 0]
        assert str(ray.ending.values) == "".join(map(chr, next(values).astype(int).ravel()))


def test_the_datasets_follow_cf_and_record_their_calls(volume):
    assert volume.fp.dims == ("latitude", "longitude", "height")
    assert volume.nu.dims == ("height",)
    for name, units, axis in [("latitude", "degrees_north", "Y"),
                              ("longitude", "degrees_east", "X"), ("height", "km", "Z")]:
        c = volume[name].attrs
        assert (c["standard_name"], c["units"], c["axis"]) == (name, units, axis)
    assert volume.height.attrs["positive"] == "up"
    assert volume.attrs["Conventions"].startswith("CF-")
    assert volume.attrs["input_field"] == "igrf" and volume.attrs["input_year"] == 2020.5
    assert list(volume.attrs["input_lat"]) == list(LAT)
    # The profile's parameters are what nu is computed from.
    nu1, h1, a1, nu2, h2, a2 = volume.collisions.values
    h = volume.height.values
    assert np.allclose(volume.nu, nu1 * np.exp(-a1 * (h - h1)) + nu2 * np.exp(-a2 * (h - h2)),
                       rtol=1e-14, atol=0)
    assert float(volume.fp.max()) > 5

    rays = radioprop.pellac_3d(ORIGIN, ELEVATIONS, [0, 90, 180, 270], 9, volume, max_hops=3)
    assert rays.ground_range.dims == ("ray", "hop") and "point" not in rays.dims
    assert list(rays.bearing.values) == [0, 90, 180, 270] and list(rays.elevation) == ELEVATIONS
    assert list(rays.hop.values) == list(range(1, int(rays.hop_count.max()) + 1))
    for i in range(rays.sizes["ray"]):
        r = rays.isel(ray=i)
        n = int(r.hop_count)
        assert np.isfinite(r.ground_range.values[:n]).all()
        assert np.isnan(r.ground_range.values[n:]).all()
    assert set(rays.ending.values) <= {"top", "volume", "hops", "steps", "evanescent", "stalled"}
    assert rays.attrs["input_wave"] == "O" and rays.attrs["input_v"] == volume.attrs["history"]
    assert rays.absorption.attrs["units"] == "0.1 lg(re 1)"


def test_a_selection_or_a_transposed_volume_traces_the_same_rays(volume):
    whole = radioprop.pellac_3d(ORIGIN, ELEVATIONS, 40, 9, volume, wave="X", threads=1)
    assert whole.hop_count.sum() > 0
    # Dimensions in another order, on other thread counts: the same bits.
    same = radioprop.pellac_3d(ORIGIN, ELEVATIONS, 40, 9,
                               volume.transpose("height", "longitude", "latitude", ...),
                               wave="X", threads=4)
    for name in HOP_NAMES + ["steps"]:
        assert same_bits(same[name].values, whole[name].values), name
    # Cut away on the far side from these rays (heading north-east): the
    # axes start elsewhere, and the spline through the values feels the cut
    # only through its end conditions, which die away within a few cells:
    # the landings agree to about 1e-9 (a grid read one cell off would move
    # them by kilometres). The absorption, a sum over the steps, moves with
    # the steps the cells bound: by about 1e-4 of itself.
    part = radioprop.pellac_3d(ORIGIN, ELEVATIONS, 40, 9,
                               volume.sel(latitude=slice(41, None), longitude=slice(5, None)),
                               wave="X", threads=2)
    assert list(part.ending.values) == list(whole.ending.values)
    for name in ("ground_range", "group_path", "deviation"):
        assert np.allclose(part[name], whole[name], rtol=1e-7, atol=1e-6, equal_nan=True), name
    assert np.allclose(part.absorption, whole.absorption, rtol=1e-3, equal_nan=True)


@pytest.mark.parametrize("call, kind, message", [
    (lambda v: radioprop.plasma_volume([40, 41, 42], LON, HEIGHTS, *TIME), ValueError,
     "input 1 (lat) must hold at least 4"),
    (lambda v: radioprop.plasma_volume(LAT, [0, 1, 3, 4], HEIGHTS, *TIME), ValueError,
     "input 2 (lon) must"),
    (lambda v: radioprop.plasma_volume(LAT, LON, HEIGHTS, 13, 12, 0, 100), ValueError,
     "input 4 (month) must be"),
    (lambda v: radioprop.plasma_volume(LAT, LON, HEIGHTS, *TIME, collisions=[1, 2, 3]), ValueError,
     "collisions must be [nu1 h1 a1 nu2 h2 a2]"),
    (lambda v: radioprop.plasma_volume(LAT, LON, HEIGHTS, *TIME, year=2020), ValueError,
     "year is used only with field 'igrf'"),
    (lambda v: radioprop.plasma_volume(LAT, LON, HEIGHTS, *TIME, field="IGRF"), ValueError,
     "field must be 'dipole' or 'igrf'"),
    (lambda v: radioprop.plasma_volume("40:50", LON, HEIGHTS, *TIME), TypeError, "lat"),
    (lambda v: radioprop.plasma_volume(np.linspace(-90, 90, 180001), np.linspace(0, 359, 359001),
                                       HEIGHTS, *TIME), MemoryError, "out of memory"),
    (lambda v: radioprop.pellac_3d([45], 10, 0, 9, v), ValueError,
     "input 1 (origin) must be [latitude longitude]"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v, wave="Z"), ValueError,
     "wave must be 'O', 'X' or 'none', not 'Z'"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v, wave=1), ValueError,
     "wave must be a string"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v, max_hops=11), ValueError,
     "max_hops must be a whole number from 1 to 10"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v, colour="red"), TypeError, "colour"),
    (lambda v: radioprop.pellac_3d(ORIGIN, [10, 20], [0, 1, 2], 9, v), ValueError,
     "elevation, bearing and f must have equal lengths or length 1"),
    (lambda v: radioprop.pellac_3d(ORIGIN, None, 0, 9, v), TypeError, "elevation"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, {"fp": 1}), TypeError,
     "input 5 (v) must be an xarray Dataset of radioprop.plasma_volume, not dict"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v.drop_vars("b_east")), ValueError,
     "input 5 (v) must be a volume of radioprop.plasma_volume: it has no v.b_east"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v.isel(collision_term=[0, 1])), ValueError,
     "v.collisions must hold 6 values (nu1 h1 a1 nu2 h2 a2), not 2"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v.isel(height=0)), ValueError,
     "v.fp must have the dimensions latitude, longitude and height"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v.isel(latitude=[0, 1, 2, 4])), ValueError,
     "v.latitude must"),
    (lambda v: radioprop.pellac_3d(ORIGIN, 10, 0, 9, v.assign(fp=v.fp.where(v.height < 300))),
     ValueError,
     "v.fp must hold finite plasma frequencies"),
])
def test_bad_input_raises(volume, call, kind, message):
    with pytest.raises(kind) as e:
        call(volume)
    assert str(e.value).startswith(message) or (kind is TypeError and message in str(e.value))
