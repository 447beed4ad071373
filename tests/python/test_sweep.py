"""Sweeps on Dask: the same Dataset serially and on a LocalCluster; the
checks of the radials."""

import pytest

import radioprop
from radioprop import sweep
from conftest import RADIALS, SEA_5KM, SETTINGS, same_bits



def test_serial_sweep_is_zorvan_per_radial(serial):
    assert serial.loss.dims == ("azimuth", "range", "height")
    assert list(serial.azimuth.values) == [0.0, 120.0, 240.0]
    assert serial.range.values[-1] == 3000 and serial.height.values[-1] == 100
    for az, terrain in RADIALS.items():
        want = radioprop.zorvan(20, 1, 300, terrain.shape[1], terrain, 2, [20, 1000],
                                [330, 448], 3000, 100, 16, 11)
        assert same_bits(serial.loss.sel(azimuth=az).values, want)


def test_local_cluster_of_two_workers_equals_serial(serial):
    on_cluster = sweep.coverage(RADIALS, workers=2, **SETTINGS)
    assert on_cluster.identical(serial)


@pytest.mark.parametrize("radials, azimuths, message", [
    ([], None, "radials must hold at least one terrain"),
    ([SEA_5KM[:4]], None, "radial 0: the terrain must be a 5 x M array"),
    ([SEA_5KM, SEA_5KM], [0], "2 radials need 2 azimuths"),
    ({0: SEA_5KM}, [0], "azimuths are the keys"),
])
def test_bad_radials(radials, azimuths, message):
    with pytest.raises(ValueError, match=message):
        sweep.coverage(radials, azimuths=azimuths, client="serial", **SETTINGS)


def test_zorvan_errors_reach_the_caller():
    # A terrain whose second point lies before the first, run on a worker.
    bad = SEA_5KM * [[-1], [1], [1], [1], [1]]
    with pytest.raises(ValueError, match="terrain ranges must not decrease"):
        sweep.coverage([SEA_5KM, bad], workers=1, **SETTINGS)
