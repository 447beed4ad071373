"""hf_predict from Python: the Dataset, its units and provenance, the
keyword checks, and its sweep serially and on a LocalCluster."""

import datetime

import numpy as np
import pytest

import radioprop
from radioprop import sweep
from conftest import same_bits

MOSCOW, BIRMINGHAM = [55.75, 37.58], [52.4862, -1.8904]
F = [7.0, 14.0, 21.0]


@pytest.fixture(scope="module")
def rays():
    return radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, F, power=-10, bandwidth=1, threads=4)


def test_dataset_by_frequency_and_modes_as_a_table(rays):
    assert list(rays.frequency.values) == F
    assert rays.field.attrs["units"] == "0.05 lg(re 1e-6 V/m)" and rays.power.attrs["units"] == "dBW"
    assert np.all(np.isfinite(rays.field)) and np.allclose(rays.snr, rays.power - rays.noise_power, atol=1e-9)
    # The field is the power sum of the listed modes at each frequency.
    for f in F:
        here = rays.mode_field.values[rays.mode_frequency.values == f]
        assert abs(10 * np.log10(np.sum(10 ** (here / 10))) - float(rays.field.sel(frequency=f))) < 1e-9
    landed = ~rays.mode_above_muf.values
    assert landed.any() and np.all(rays.loss_above_muf.values[landed] == 0)
    assert set(rays.mode_layer.values) <= {"E", "F"}
    # Crossings: 2 per hop, padded with NaN.
    counts = np.sum(np.isfinite(rays.crossings.values[:, :, 0]), axis=1)
    assert np.array_equal(counts, 2 * rays.mode_hops.values)
    assert float(rays.muf) == np.nanmax(np.concatenate([rays.muf_f.values, rays.muf_e.values]))
    # Beside each traced MUF the ray there, its group path longer than the path.
    for layer in ("f", "e"):
        muf, group = rays[f"muf_{layer}"].values, rays[f"muf_{layer}_group"]
        assert group.dims == ("hops",) and group.attrs["units"] == "km"
        assert rays[f"muf_{layer}_elevation"].attrs["units"] == "degree"
        assert np.array_equal(np.isnan(muf), np.isnan(rays[f"muf_{layer}_elevation"].values))
        assert np.all(group.values[~np.isnan(muf)] > rays.attrs["distance_km"])
        assert rays[f"muf_{layer}_lower_bound"].dtype == bool
    # Each mode's probability of support, at most its frequency's (the largest over the MUFs).
    p = rays.mode_probability.values
    assert np.all((p >= 0) & (p <= 1)) and rays.mode_probability.attrs["units"] == "1"
    assert np.all(p <= rays.probability.sel(frequency=rays.mode_frequency).values + 1e-12)


def test_provenance_records_inputs_and_options(rays):
    a = rays.attrs
    assert a["Conventions"] == "CF-1.8" and a["history"].startswith("radioprop.hf_predict ")
    assert a["radioprop_version"] == radioprop.__version__
    assert list(a["input_tx"]) == MOSCOW and a["input_month"] == 5 and a["input_ssn"] == 10
    assert a["input_power"] == -10 and a["input_noise"] == "default"
    assert abs(a["distance_km"] - 2562.1) < 0.5


@pytest.mark.parametrize("kw, message", [
    ({"noise": "urban"}, "noise must be one of 'city', 'residential', 'rural', 'quiet rural'"),
    ({"geometry": "flat"}, "geometry must be one of 'rays', 'method'"),
    ({"max_hops": 0}, "max_hops must be a whole number from 1 to 10"),
    ({"bandwidth": -1}, r"^bandwidth must lie in \[0.01, 1000000\] Hz"),
    ({"bandwidth": 5e-324}, r"^bandwidth must lie in \[0.01, 1000000\] Hz"),
    ({"power": 2**63}, r"^power must lie in \[-90, 40\] dB\(1 kW\), 1 uW to 10 MW"),
    ({"rx_gain": 1e308}, r"^rx_gain must lie in \[-100, 40\] dBi"),
    ({"year": float("nan")}, "^year is used only with field 'igrf'"),
    ({"rx_elevation": [5, 10]}, "^rx_elevation is used only with rx_gain"),
    ({"tx_gain": [1, 2]}, "tx_gain: a gain table needs one elevation per gain"),
    ({"threads": -1}, "threads must be a positive integer"),
    ({"field": "igrf"}, "^field 'igrf' needs year, a decimal year"),
    ({"tx_gain": [1, 2], "tx_elevation": [[1, 2], [3, 4]]}, "^tx_elevation must be a vector"),
])
def test_bad_keywords_name_the_keyword(kw, message):
    with pytest.raises(ValueError, match=message):
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, F, **kw)


@pytest.mark.parametrize("args, message", [
    ((MOSCOW, BIRMINGHAM, 13, 18, 10, F), r"input 3 \(month\) must be a whole number in 1..12"),
    (([1, 2, 3], BIRMINGHAM, 5, 18, 10, F), r"input 1 \(tx\) must be \[latitude longitude\]"),
    ((MOSCOW, MOSCOW, 5, 18, 10, F), "at least 10 km apart"),
    ((MOSCOW, BIRMINGHAM, 5, 18, 10, []), "f must hold at least one frequency"),
    ((MOSCOW, BIRMINGHAM, 5, 18, 10, [0.5]), r"^f must lie in \[1, 100\] MHz"),
])
def test_bad_inputs(args, message):
    with pytest.raises(ValueError, match=message):
        radioprop.hf_predict(*args)


PATHS = [(MOSCOW, BIRMINGHAM), ((49.67, 6.32), (51.12, 7.27)), ((-33.87, 151.17), BIRMINGHAM)]  # 17038 km


@pytest.fixture(scope="module")
def serial():
    return sweep.hf_predict(PATHS, [5], [6, 18], [10, 100], F, client="serial", geometry="method", power=-10)


def test_sweep_is_hf_predict_per_point(serial):
    assert serial.field.dims == ("path", "month", "hour", "ssn", "frequency")
    assert serial.muf_f.dims == ("path", "month", "hour", "ssn", "hops")
    for p, (tx, rx) in enumerate(PATHS):
        one = radioprop.hf_predict(tx, rx, 5, 18, 100, F, geometry="method", power=-10)
        got = serial.sel(path=p, month=5, hour=18, ssn=100)
        assert np.array_equal(got.field.values, one.field.values)
        assert np.array_equal(got.snr.values, one.snr.values)
        for k in ("field_upper", "snr_lower", "probability", "reliability"):
            assert np.array_equal(got[k].values, one[k].values, equal_nan=True), k
        assert np.array_equal(got.muf_f.values, one.muf_f.values, equal_nan=True)
        assert float(got.distance) == one.attrs["distance_km"]
    # The same record as hf_predict's, every keyword named.
    assert serial.attrs["input_geometry"] == "method" and serial.attrs["input_noise"] == "default"
    assert serial.attrs["history"].startswith("radioprop.sweep.hf_predict ")


def test_sweep_on_a_local_cluster_equals_serial(serial):
    on_cluster = sweep.hf_predict(PATHS, [5], [6, 18], [10, 100], F, workers=2, geometry="method", power=-10)
    for name in ("field", "snr", "power", "muf_f", "muf_e", "muf", "luf"):
        assert np.array_equal(on_cluster[name].values, serial[name].values, equal_nan=True), name


def test_sweep_has_every_variable_of_the_table_with_its_values():
    # Traced rays, so that the rays at the MUFs are there to carry.
    swept = sweep.hf_predict([(MOSCOW, BIRMINGHAM)], [5], [18], [10], F, client="serial", power=-10)
    table = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, [18], [10], F, power=-10)
    assert np.isfinite(table.muf_f_elevation).any()
    assert set(table.data_vars) <= set(swept.data_vars) and set(table.coords) <= set(swept.coords)
    got, want = swept.isel(path=0, month=0, hour=0, ssn=0), table.isel(hour=0, ssn=0)
    for name, v in want.data_vars.items():
        assert same_bits(got[name].values, v.values) and got[name].attrs == v.attrs, name
    # Every output of the points call reaches a Dataset: as a variable, or the distance coordinate.
    outputs = {k for keys in radioprop._radioprop.hf_predict_outputs().values() for k in keys}
    assert outputs == set(table.data_vars) | {"distance"}


def test_sweep_checks_its_arguments():
    with pytest.raises(ValueError, match="path 0 must be"):
        sweep.hf_predict([(1, 2, 3)], [5], [6], [10], F, client="serial")
    with pytest.raises(ValueError, match="threads"):
        sweep.hf_predict(PATHS, [5], [6], [10], F, client="serial", threads=2)
    with pytest.raises(ValueError, match="must not be empty"):
        sweep.hf_predict(PATHS, [], [6], [10], F, client="serial")


# ---- tables in one call, on the library's threads --------------------------

HOURS = [0.0, 6.5, 18.0]


def test_a_table_of_hours_is_the_calls_hour_by_hour_whatever_the_threads():
    table = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, HOURS, 10, F, power=-10, threads=3)
    assert table.snr.dims == ("hour", "frequency") and table.muf_f.dims == ("hour", "hops")
    assert list(table.hour.values) == HOURS and table.hour.attrs["units"] == "h"
    one_thread = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, HOURS, 10, F, power=-10, threads=1)
    assert one_thread.equals(table)  # the same values; only input_threads differs
    for h in HOURS:
        one = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, h, 10, F, power=-10)
        got = table.sel(hour=h)
        # Every per-frequency, per-hop and per-call value of the one call, whichever the table returns.
        names = [k for k, v in one.data_vars.items() if set(v.dims) <= {"frequency", "hops"}]
        assert {"field", "reliability", "muf_f", "luf", "basic_muf"} <= set(names)
        for name in names:
            assert same_bits(got[name].values, one[name].values), (h, name)
        assert float(got.distance) == one.attrs["distance_km"]


def test_paths_months_and_sunspots_cross_and_times_stand_for_month_and_hour():
    ends = np.array([MOSCOW, [49.67, 6.32]]), np.array([BIRMINGHAM, [51.12, 7.27]])
    table = radioprop.hf_predict(*ends, [1, 6], 12, [10, 100], F, geometry="method")
    assert table.snr.dims == ("path", "month", "ssn", "frequency") and table.snr.shape == (2, 2, 2, 3)
    one = radioprop.hf_predict(ends[0][1], ends[1][1], 6, 12, 100, F, geometry="method")
    assert same_bits(table.snr.sel(path=1, month=6, ssn=100).values, one.snr.values)
    assert float(table.rx_lat[1]) == 51.12 and float(table.distance[1]) == one.attrs["distance_km"]

    times = np.array(["2024-06-01T12:00", "2024-01-15T06:30"], dtype="datetime64[m]")
    timed = radioprop.hf_predict(MOSCOW, BIRMINGHAM, times, None, 10, F, geometry="method")
    assert timed.snr.dims == ("time", "frequency")
    assert list(timed.month.values) == [6, 1] and list(timed.hour.values) == [12.0, 6.5]
    by_hand = radioprop.hf_predict(MOSCOW, BIRMINGHAM, [6, 1], [12, 6.5], 10, F, geometry="method")
    assert same_bits(timed.snr.values, np.stack([by_hand.snr.values[0, 0], by_hand.snr.values[1, 1]]))
    # An aware datetime is taken in UT.
    cet = datetime.timezone(datetime.timedelta(hours=1))
    aware = radioprop.hf_predict(MOSCOW, BIRMINGHAM, datetime.datetime(2024, 1, 15, 7, 30, tzinfo=cet),
                                 None, 10, F, geometry="method")
    assert same_bits(aware.snr.values, timed.snr.values[1]) and aware.attrs["input_hour"] == 6.5


def test_a_failed_point_is_raised_or_kept_as_nan_with_its_name():
    with pytest.raises(ValueError, match=r"^month 5, hour 25, ssn 10: hour must lie in \[0, 24\]"):
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, [6, 25], [10], F, geometry="method")
    kept = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, [6, 25], [10], F, geometry="method",
                                errors="nan")
    assert np.isnan(kept.snr.sel(hour=25).values).all() and np.isfinite(kept.snr.sel(hour=6)).all()
    assert kept.attrs["failed"] == ["month 5, hour 25, ssn 10: hour must lie in [0, 24] (UT)"]
    # A path's distance comes from any of its points that succeeded, not only its first.
    tx, rx = [MOSCOW, PATHS[1][0]], [BIRMINGHAM, PATHS[1][1]]
    table = radioprop.hf_predict(tx, rx, 5, [25, 6], [10], F, geometry="method", errors="nan")
    one = [radioprop.hf_predict(t, x, 5, 6, 10, F, geometry="method").attrs["distance_km"]
           for t, x in zip(tx, rx)]
    assert table.distance.values.tolist() == one


# ---- both hosts alike, and a word where one is needed ----------------------

def test_booleans_masks_and_1x1xn_arrays_as_octave_reads_them():
    with pytest.raises(TypeError, match="^tx must be a real number or an array of real numbers, not an array of bool"):
        radioprop.hf_predict([True, False], BIRMINGHAM, 5, 18, 10, F)
    with pytest.raises(TypeError, match="^month must be .* not bool"):
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, True, 18, 10, F)
    masked = np.ma.masked_array(F, mask=[False, True, False])
    with pytest.raises(ValueError, match="^f has masked values"):
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, masked)
    plain = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, F, geometry="method")
    unmasked = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, np.ma.masked_array(F), geometry="method")
    deep = radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, np.reshape(F, (1, 1, 3)), geometry="method")
    assert same_bits(unmasked.snr.values, plain.snr.values) and same_bits(deep.snr.values, plain.snr.values)


def test_warnings_for_a_frequency_twice_and_a_result_without_a_field():
    with pytest.warns(UserWarning, match="f lists 7 MHz more than once"):
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, [7, 7, 14], geometry="method")
    # One hop cannot span 5570 km.
    with pytest.warns(UserWarning, match="no frequency gives a field"):
        radioprop.hf_predict(MOSCOW, [30.0, -40.0], 5, 18, 10, [7, 14], max_hops=1)


def test_sweep_takes_one_path_checks_before_its_cluster_and_can_keep_good_results(monkeypatch):
    from radioprop import _tasks

    def no_cluster(*args):
        raise AssertionError("the cluster started before the inputs were checked")

    monkeypatch.setattr(_tasks, "_open_client", no_cluster)
    for hours, months, message in (([6, 25], [5], r"^path 0, month 5, hour 25, ssn 10: hour must lie"),
                                   ([6], [5, 13], r"^path 0, month 13, hour 6, ssn 10: input 3 \(month\)")):
        with pytest.raises(ValueError, match=message):
            sweep.hf_predict(PATHS[0], months, hours, [10], F, geometry="method")
    monkeypatch.undo()
    kept = sweep.hf_predict(PATHS[0], [5], [6, 25], [10], F, geometry="method", client="serial",
                            errors="nan")
    assert kept.snr.dims[0] == "path" and kept.sizes["path"] == 1
    assert np.isnan(kept.snr.sel(hour=25).values).all() and np.isfinite(kept.snr.sel(hour=6)).all()
    assert kept.attrs["failed"] == ["path 0, month 5, hour 25, ssn 10: hour must lie in [0, 24] (UT)"]


def test_a_task_that_fails_as_its_check_would_is_a_failed_cell(monkeypatch):
    # Any error the check before the cluster keeps as a failed cell is kept so
    # when the task itself raises it.
    from radioprop import _tasks, hf

    run = hf._predict_point

    def fails_at_hour_6(path, month, hour, *rest):
        if hour == 6:
            raise TypeError("bad type")
        return run(path, month, hour, *rest)

    monkeypatch.setattr(hf, "_predict_point", fails_at_hour_6)
    for error in _tasks.TASK_ERRORS:
        def raises(*args, error=error):
            raise error("bad input")
        assert _tasks._run(raises, ["task 0"], [()], "serial", None, False, keep=True) == [
            _tasks.Failed("task 0", "task 0: bad input")]
    kept = sweep.hf_predict(PATHS[0], [5], [6, 7], [10], F, geometry="method", client="serial",
                            errors="nan")
    assert np.isnan(kept.snr.sel(hour=6).values).all() and np.isfinite(kept.snr.sel(hour=7)).all()
    assert kept.attrs["failed"] == ["path 0, month 5, hour 6, ssn 10: bad type"]
    with pytest.raises(TypeError, match=r"^path 0, month 5, hour 6, ssn 10: bad type$"):
        sweep.hf_predict(PATHS[0], [5], [6, 7], [10], F, geometry="method", client="serial")
