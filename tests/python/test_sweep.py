"""Sweeps on Dask: the same Dataset serially and on a LocalCluster; what the
coverage Dataset holds (ground, terrain, heights above it, the record of its
inputs); the checks of the radials."""

import os

import numpy as np
import pytest
import xarray as xr

import radioprop
from radioprop import sweep
from conftest import HILL_LAND, RADIALS, SEA_5KM, SETTINGS, same_bits


def zorvan_of(terrain):
    return radioprop.zorvan(20, 1, 300, terrain.shape[1], terrain, 2, [20, 1000],
                            [330, 448], 3000, 100, 16, 11)


def test_serial_sweep_is_zorvan_per_radial_with_the_ground_as_nan(serial):
    assert serial.loss.dims == ("azimuth", "range", "height")
    assert list(serial.azimuth.values) == [0.0, 120.0, 240.0]
    assert serial.range.values[-1] == 3000 and serial.height.values[-1] == 100
    for az, terrain in RADIALS.items():
        want = zorvan_of(terrain)
        cut = serial.sel(azimuth=az)
        ground = want == sweep.GROUND_LOSS
        assert ground.any() == (az == 120.0)  # only the hill rises into the grid
        assert np.array_equal(cut.ground.values, ground.astype(np.int8))
        assert np.isnan(cut.loss.values[ground]).all()
        assert same_bits(np.where(ground, sweep.GROUND_LOSS, cut.loss.values), want)


def test_terrain_and_heights_above_the_ground(serial):
    hill = serial.sel(azimuth=120.0)
    assert np.array_equal(hill.terrain_height.values,
                          np.interp(hill.range.values, HILL_LAND[0], HILL_LAND[1]))
    above = hill.height_above_ground.values
    assert np.array_equal(above, hill.height.values[None, :] -
                          hill.terrain_height.values[:, None])
    # Zorvan's ground lies on or below the terrain line, and nothing above it is ground.
    assert (above[hill.ground.values == 1] <= 0).all() and not hill.ground.values[above > 0].any()
    # The table as given, NaN past the last point of the shorter radials.
    assert np.array_equal(hill.terrain.values, HILL_LAND.T)
    assert np.isnan(serial.terrain.sel(azimuth=0.0).values[2:]).all()

    # Over the hill, 10 and 25 m above the ground: the loss between the grid
    # columns around that height, linear in height.
    at = sweep.loss_above_ground(serial, [10, 25.0])
    assert at.dims == ("azimuth", "range", "height_above_ground")
    r = 4  # 800 m: the terrain is 40 m high
    z = float(hill.terrain_height[r]) + 25.0
    column = hill.loss.values[r]
    below = int(np.searchsorted(hill.height.values, z)) - 1
    t = (z - hill.height.values[below]) / (hill.height.values[below + 1] - hill.height.values[below])
    want = column[below] + t * (column[below + 1] - column[below])
    assert float(at.sel(azimuth=120.0, height_above_ground=25.0)[r]) == pytest.approx(want, rel=1e-12)
    # Over flat sea, at a column's height, it is that column.
    assert same_bits(at.sel(azimuth=0.0, height_above_ground=10.0).values,
                     serial.loss.sel(azimuth=0.0, height=10.0).values)


def test_cf_attributes_and_a_record_of_every_input(serial, tmp_path):
    attrs = serial.attrs
    assert attrs["Conventions"].startswith("CF-")
    assert attrs["radioprop_version"] == radioprop.__version__
    assert (attrs["input_f"], attrs["input_ht"], attrs["input_pol"]) == (300, 20, 1)
    assert list(attrs["input_levh"]) == [20, 1000] and list(attrs["input_levm"]) == [330, 448]
    assert (attrs["input_xmax"], attrs["input_nr"]) == (3000, 16)
    assert serial.terrain_height.attrs["standard_name"] == "surface_altitude"
    assert serial.ground.attrs["flag_meanings"] == "air ground"
    # It is written and read back as netCDF.
    serial.to_netcdf(tmp_path / "coverage.nc")
    back = xr.load_dataset(tmp_path / "coverage.nc")
    assert back.equals(serial) and back.attrs["history"] == attrs["history"]


def test_one_terrain_and_one_azimuth_are_taken_as_they_are(serial):
    one = sweep.coverage(HILL_LAND, azimuths=120, client="serial", **SETTINGS)
    assert one.loss.shape == (1, 16, 11)
    assert one.sel(azimuth=120.0).identical(serial.sel(azimuth=120.0))
    # A list of terrains of different lengths, as nested lists.
    listed = sweep.coverage([t.tolist() for t in RADIALS.values()], azimuths=list(RADIALS),
                            client="serial", **SETTINGS)
    assert listed.identical(serial)


def test_local_cluster_of_two_workers_equals_serial(serial, capfd):
    # Asked for, the progress bar still stays out of a pipe or a log.
    on_cluster = sweep.coverage(RADIALS, workers=2, progress=True, **SETTINGS)
    assert on_cluster.identical(serial)
    out, err = capfd.readouterr()
    assert "\r" not in out + err


@pytest.mark.parametrize("radials, azimuths, message", [
    ([], None, "radials must hold at least one terrain"),
    ([SEA_5KM[:4]], None, "radial 0: the terrain must be a 5 x M array"),
    ([SEA_5KM, SEA_5KM], [0], "2 radials need 2 azimuths"),
    ({0: SEA_5KM}, [0], "azimuths are the keys"),
    ([SEA_5KM], [np.nan], "azimuths must be finite"),
])
def test_bad_radials(radials, azimuths, message):
    with pytest.raises(ValueError, match=message):
        sweep.coverage(radials, azimuths=azimuths, client="serial", **SETTINGS)


@pytest.mark.parametrize("change, message", [
    (dict(f=[300, 600]), "f must be a single number, not 2 values"),
    (dict(xmax=0), r"xmax must be finite above 0 \(m\), not 0"),
    (dict(nr=1.5), "nr must be whole numbers from 2"),
])
def test_bad_settings(change, message):
    with pytest.raises(ValueError, match=message):
        sweep.coverage([SEA_5KM], client="serial", **dict(SETTINGS, **change))


def test_zorvan_errors_reach_the_caller_with_their_radial():
    # A terrain whose second point lies before the first, run on a worker.
    bad = SEA_5KM * [[-1], [1], [1], [1], [1]]
    with pytest.raises(ValueError) as e:
        sweep.coverage([SEA_5KM, bad], workers=1, **SETTINGS)
    assert str(e.value).startswith("radial 1 (azimuth 180 degrees): ")
    assert "terrain ranges must not decrease" in str(e.value)


def test_a_failed_radial_is_kept_as_nan_on_request():
    bad = SEA_5KM * [[-1], [1], [1], [1], [1]]
    kept = sweep.coverage([SEA_5KM, bad], client="serial", errors="nan", **SETTINGS)
    assert np.isnan(kept.loss.sel(azimuth=180.0).values).all()
    assert np.isfinite(kept.loss.sel(azimuth=0.0).values).all()
    (message,) = kept.attrs["failed"]
    assert message.startswith("radial 1 (azimuth 180 degrees): ")
    with pytest.raises(ValueError, match="errors must be 'raise' or 'nan'"):
        sweep.coverage([SEA_5KM], client="serial", errors="skip", **SETTINGS)


@pytest.mark.parametrize("value, workers", [("3", 3), (None, None)])
def test_the_default_cluster_has_radioprop_threads_workers(monkeypatch, value, workers):
    from radioprop import _tasks
    if value is None:
        monkeypatch.delenv("RADIOPROP_THREADS", raising=False)
        workers = len(os.sched_getaffinity(0))
    else:
        monkeypatch.setenv("RADIOPROP_THREADS", value)
    assert _tasks.default_workers() == workers


def test_a_bad_radioprop_threads_stops_the_sweep_before_its_cluster(monkeypatch):
    monkeypatch.setenv("RADIOPROP_THREADS", "many")
    with pytest.raises(ValueError, match="RADIOPROP_THREADS"):
        sweep.coverage([SEA_5KM], **SETTINGS)
