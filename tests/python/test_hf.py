"""hf_predict from Python: the Dataset, its units and provenance, the
keyword checks, and its sweep serially and on a LocalCluster."""

import numpy as np
import pytest

import radioprop
from radioprop import sweep

MOSCOW, BIRMINGHAM = [55.75, 37.58], [52.4862, -1.8904]
F = [7.0, 14.0, 21.0]


@pytest.fixture(scope="module")
def rays():
    return radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, F, power=-10, bandwidth=1, threads=4)


def test_dataset_by_frequency_and_modes_as_a_table(rays):
    assert list(rays.frequency.values) == F
    assert rays.field.attrs["units"] == "dB(1 uV/m)" and rays.power.attrs["units"] == "dBW"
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
    ({"threads": 0}, "threads must be a positive integer"),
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


def test_sweep_checks_its_arguments():
    with pytest.raises(ValueError, match="path 0 must be"):
        sweep.hf_predict([(1, 2, 3)], [5], [6], [10], F, client="serial")
    with pytest.raises(ValueError, match="threads"):
        sweep.hf_predict(PATHS, [5], [6], [10], F, client="serial", threads=2)
    with pytest.raises(ValueError, match="must not be empty"):
        sweep.hf_predict(PATHS, [], [6], [10], F, client="serial")
