"""pellac_fan, pellac_link and sweep.hf_muf from Python."""

import _thread
import threading
import time

import numpy as np
import pytest

import radioprop
from radioprop import sweep
from conftest import octave_values, same_bits

PLASMA = (0, 45, 90, 100, 6, 12, 0, 2, 10, 153, 300)
ELEVATIONS = [5, 10, 20, 30]
LINK_FREQUENCIES = [4, 8, 12, 16, 20, 24]
LINK_ELEVATIONS = np.arange(2.0, 42.0, 2.0)


@pytest.fixture(scope="module")
def grid():
    return radioprop.plasma(*PLASMA)


def test_bits_equal_to_the_mex_functions(grid):
    rays = radioprop.pellac_fan(0, ELEVATIONS, 10, 2, 10, grid, max_hops=3)
    link = radioprop.pellac_link(0, 1500, LINK_FREQUENCIES, 2, 10, grid,
                                 elevations=LINK_ELEVATIONS, points=False)
    fields = ["group", "phase", "loss", "range", "height", "hops"]
    mode_fields = ["frequency", "hops", "elevation", "group", "phase", "loss", "apex"]
    values = octave_values(
        [f"g = plasma({', '.join(map(str, PLASMA))});",
         f"rays = pellac_fan(0, {ELEVATIONS}, 10, 2, 10, g, struct('max_hops', 3));",
         f"[modes, muf, mufs] = pellac_link(0, 1500, {LINK_FREQUENCIES}, 2, 10, g,"
         " struct('elevations', 2:2:40, 'points', false));"],
        [f"rays({i + 1}).{f}" for i in range(len(ELEVATIONS)) for f in fields + ["ending"]]
        + [f"[modes.{f}]" for f in mode_fields] + ["strcmp({modes.ray}, 'low')", "muf",
                                                    "[mufs.layer]"])
    values = iter(values)
    for r in rays:
        for f in fields:
            got = getattr(r, f)
            assert same_bits(got.reshape(-1, 1) if got.ndim == 1 else got, next(values)), f
        assert r.ending == "".join(map(chr, next(values).astype(int).ravel()))
    assert link.modes
    for f in mode_fields:
        assert same_bits(np.array([[getattr(m, f) for m in link.modes]], float), next(values)), f
    assert [m.ray == "low" for m in link.modes] == list(next(values).ravel() == 1)
    assert same_bits(link.muf.reshape(-1, 1), next(values))
    # Each layer's MUF; the higher is the MUF, of the layer the MEX names.
    layers = "".join(map(chr, next(values).astype(int).ravel()))
    assert same_bits(np.fmax(link.muf_e, link.muf_f), link.muf)
    assert np.isfinite(link.muf_e).any() and np.isfinite(link.muf_f).any()
    assert [("E" if e == m else "F") for e, m in zip(link.muf_e, link.muf)] == list(layers)


def test_prescribed_fan_rays_are_pellac_rays(grid):
    rays = radioprop.pellac_fan(0, ELEVATIONS, 10, 2, 10, grid, mode="prescribed", threads=3)
    assert [r.elevation for r in rays] == ELEVATIONS
    for r in rays:
        one = radioprop.pellac(0, r.elevation, r.frequency, 2, 10, 153, 300, grid)
        assert all(same_bits(a, b) for a, b in zip(one[1:], (r.group, r.phase, r.loss, r.range,
                                                             r.height)))
    again = radioprop.pellac_fan(0, ELEVATIONS, 10, 2, 10, grid, mode="prescribed", threads=1)
    assert all(same_bits(a.height, b.height) for a, b in zip(rays, again))


@pytest.mark.parametrize("call, message", [
    (lambda g: radioprop.pellac_fan(0, [10], 10, 2, 10, g[:5]),
     "input 6 (grid) must be at least 6 x 4 (heights x ranges), not 5 x 153"),
    (lambda g: radioprop.pellac_fan(0, [[1, 2], [3, 4]], 10, 2, 10, g),
     "input 2 (elev) must be a vector"),
    (lambda g: radioprop.pellac_fan([0, 1], [10], 10, 2, 10, g),
     "input 1 (hs) must be a single number"),
    (lambda g: radioprop.pellac_fan(0, [10], 10, 2, 10, np.where(g > 5, np.nan, g)),
     "input 6 (grid) must hold finite plasma frequencies (MHz)"),
    (lambda g: radioprop.pellac_fan(0, [10], 10, 2, 10, g, mode="fast"),
     "mode must be 'precise' or 'prescribed', not 'fast'"),
    (lambda g: radioprop.pellac_fan(0, [10], 10, 2, 10, g, max_hops=0),
     "max_hops must be a whole number from 1 to 10"),
    (lambda g: radioprop.pellac_link(0, 2000, [10], 2, 10, g),
     "D must be a finite ground range above 0 and at most the grid's (nr - 1) * dr = 1520 km"),
    (lambda g: radioprop.pellac_link(0, 1500, [10], 2, 10, g, hops=[4], max_hops=3),
     "hops must hold whole numbers from 1 to max_hops (3)"),
    (lambda g: radioprop.pellac_fan(0, [10], 10, 2, 10, g[:6]),
     "dh and the grid's rows (nh = 6): the grid top (nh - 2) * dh - 10 = -2 km must lie above"
     " the ground and at most 63781.35 km (ten Earth radii)"),
    (lambda g: radioprop.pellac_link(0, 1500, [10], 2, 1e9, g),
     "dr and the grid's columns (nr = 153): the grid's far edge (nr - 1) * dr = 1.52e+11 km"
     " must be at most the Earth's circumference, 40075.00412 km"),
    (lambda g: radioprop.pellac_fan(0, [-20, 20], 10, 2, 10, g),
     "elev holds -20 degrees, a launch into the ground from hs = 0 km: from the ground,"
     " elevations must be at least 0 degrees"),
    (lambda g: radioprop.pellac_link(0, 1500, [10], 2, 10, g, elevations=[-1, 5, 10]),
     "elevations holds -1 degrees, a launch into the ground from hs = 0 km: the scan takes"
     " elevations from 0 to 90 degrees"),
])
def test_bad_input_raises_the_mex_message(grid, call, message):
    with pytest.raises(ValueError) as e:
        call(grid)
    assert str(e.value).startswith(message)


def test_ctrl_c_stops_a_long_fan(grid):
    # A fan that takes seconds; a simulated Ctrl-C after a moment.
    elevations = np.linspace(1, 80, 4000)
    timer = threading.Timer(0.3, _thread.interrupt_main)
    finished = []
    start = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        radioprop.pellac_fan(0, elevations, 10, 2, 10, grid, threads=2)
        finished.append(time.perf_counter() - start)
        time.sleep(5)  # the interrupt still comes, here
    timer.cancel()
    assert not finished and time.perf_counter() - start < 3


def test_hf_muf_is_the_link_muf_per_task(grid):
    settings = dict(frequencies=[4, 10, 16, 22, 28], elevations=LINK_ELEVATIONS)
    ds = sweep.hf_muf([(0, 45, 90, 1500)], months=[6], hours=[12, 0], ssn=[100], hops=(1, 2),
                      client="serial", **settings)
    assert ds.muf.dims == ("path", "month", "hour", "ssn", "hops")
    assert list(ds.hops.values) == [1, 2] and float(ds.distance[0]) == 1500
    # The noon grid of this path is the fixture's grid.
    link = radioprop.pellac_link(0, 1500, settings["frequencies"], 2, 10, grid, hops=[1, 2],
                                 max_hops=2, elevations=LINK_ELEVATIONS, points=False, threads=1)
    for name in ("muf", "muf_e", "muf_f"):
        assert same_bits(ds[name].sel(path=0, month=6, hour=12, ssn=100).values,
                         getattr(link, name)), name
    at_muf = radioprop.pellac_link(0, 1500, [link.muf[0]], 2, 10, grid, hops=[1], max_hops=2,
                                   elevations=LINK_ELEVATIONS, points=False, muf=False).modes
    low = [m.group for m in at_muf if m.ray == "low"] or [m.group for m in at_muf]
    assert float(ds.group.sel(path=0, month=6, hour=12, ssn=100)) == low[0]
    # Night: a lower MUF than noon.
    assert np.all(ds.muf.sel(hour=0).values < ds.muf.sel(hour=12).values)


HF_SMALL = dict(frequencies=[4, 10, 16, 22, 28], elevations=LINK_ELEVATIONS, client="serial")


def test_hf_muf_takes_single_values_and_gives_fractional_hours_their_minutes():
    lists = sweep.hf_muf([(0, 45, 90, 1500)], months=[6], hours=[12], ssn=[100], hops=[1],
                         minute=30, **HF_SMALL)
    one = sweep.hf_muf((0, 45, 90, 1500), months=6, hours=12.5, ssn=100, hops=1, **HF_SMALL)
    assert one.muf.shape == (1, 1, 1, 1, 1)
    # 12.5 h is 12:30, labelled 12.5
    assert float(one.hour[0]) == 12.5 and int(one.minute_of_hour[0]) == 30
    assert same_bits(one.muf.values, lists.muf.values)
    assert same_bits(one.group.values, lists.group.values)


def test_hf_muf_records_its_inputs_and_passes_the_model_keywords(monkeypatch):
    seen = []

    def plasma(*args, **keywords):
        seen.append(keywords)
        return radioprop.plasma(*args)

    ds = sweep.hf_muf((0, 45, 90, 1500), 6, 12, 100, hops=(1, 2), **HF_SMALL)
    a = ds.attrs
    assert seen == [] and a["input_year"] == a["input_profile"] == "default"
    assert a["Conventions"].startswith("CF-") and a["radioprop_version"] == radioprop.__version__
    assert list(a["input_frequencies"]) == HF_SMALL["frequencies"]
    assert same_bits(a["input_elevations"], LINK_ELEVATIONS)
    assert (a["input_dh"], a["input_dr"], a["input_nh"], a["input_hs"]) == (2, 10, 300, 0)
    assert ds.lon0.attrs["units"] == "degrees_east" and ds.lat0.attrs["units"] == "degrees_north"
    assert ds.lat0.attrs["standard_name"] == "latitude" and int(ds.grid_columns[0]) == 153

    monkeypatch.setattr(sweep, "plasma", plasma)
    given = sweep.hf_muf((0, 45, 90, 1500), 6, 12, 100, hops=(1, 2), year=2020,
                         profile="chapman", **HF_SMALL)
    assert seen[0] == {"year": 2020, "profile": "chapman"}
    assert given.attrs["input_year"] == 2020 and given.attrs["input_profile"] == "chapman"
    assert given.muf.equals(ds.muf)


PATH = (0, 45, 90, 1500)


@pytest.mark.parametrize("change, message", [
    (dict(dr=0), r"dr must be finite above 0 \(km\), not 0"),
    (dict(dh=np.inf), r"dh must be finite above 0 \(km\), not inf"),
    (dict(paths=(0, 45, 90, np.nan)), r"path 0: the ground range must be finite above 0 \(km\), not nan"),
    (dict(paths=[PATH, (0, 45, np.nan, 1500)]), "path 1: azimuth must be finite"),
    (dict(paths=[(0, 95, 90, 1500)]), r"path 0: lat0 must be finite at least -90 and at most 90"),
    (dict(paths=[(0, 45, 90)]), r"path 0 must be \(\(lat, lon\), \(lat, lon\)\) of its ends"),
    (dict(paths=[{"lat0": 45, "lon0": 0, "azimuth": 90}]), "path 0 must name lat0, lon0, azimuth, distance"),
    (dict(paths=[((95, 0), (45, 10))]), "path 0: latitude must be finite at least -90 and at most 90"),
    (dict(hops=[1, 1]), r"hops must name each hop count once, not \[1, 1\]"),
    (dict(hops=[0.5]), "hops must be whole numbers from 1 to 10, not 0.5"),
    (dict(months=[13]), "months must be whole numbers from 1 to 12, not 13"),
    (dict(ssn=[np.nan]), "ssn must be finite"),
    (dict(hours=[0.01]), "hours and minute must fall on whole minutes"),
    (dict(hours=[]), "hours must not be empty"),
    (dict(nh=[300, 400]), "nh must be a single number, not 2 values"),
    # A sunspot number outside the maps' range: said so, with the task.
    (dict(ssn=[-500]), r"path 0, month 6, hour 12, ssn -500: input 4 \(R\) must be a sunspot "
                       "number from 0 to 200"),
])
def test_hf_muf_bad_input(change, message):
    settings = dict(paths=[PATH], months=[6], hours=[12], ssn=[100], **HF_SMALL)
    with pytest.raises(ValueError, match=message):
        sweep.hf_muf(**dict(settings, **change))


@pytest.mark.parametrize("keywords, message", [
    (dict(mode=-1), "mode must be 'precise' or 'prescribed', not -1"),
    (dict(points=1), "points must be True or False, not 1"),
])
def test_fan_keywords_of_the_wrong_kind(grid, keywords, message):
    for call in (lambda: radioprop.pellac_fan(0, [10], 10, 2, 10, grid, **keywords),
                 lambda: radioprop.pellac_link(0, 1500, [10], 2, 10, grid, **keywords)):
        with pytest.raises(ValueError) as e:
            call()
        assert str(e.value) == message


def test_a_path_by_its_ends_or_named_fields_and_the_old_order_deprecated():
    # Places in the package's order, [lat, lon]; the great circle on the ray
    # tracer's sphere: a quarter of it from the equator to the pole.
    quarter = radioprop.great_circle([0, 10], [90, 0])
    assert quarter.distance == pytest.approx(np.pi / 2 * 6378.135, rel=1e-12)
    assert quarter.azimuth == pytest.approx(0.0, abs=1e-9)
    east = radioprop.great_circle([[0, 0], [10, 20]], [0, 90])
    assert east.azimuth[0] == pytest.approx(90.0, abs=1e-9) and east.distance.shape == (2,)
    g = radioprop.great_circle([45, 0], [44.2, 19.0])
    # Spherical law of cosines, to well within the ray tracer's metre.
    la, lb, dl = np.radians(45), np.radians(44.2), np.radians(19.0)
    exact = 6378.135 * np.arccos(np.sin(la) * np.sin(lb) + np.cos(la) * np.cos(lb) * np.cos(dl))
    assert g.distance == pytest.approx(exact, abs=1e-6)

    settings = dict(months=6, hours=12, ssn=100, hops=1, **HF_SMALL)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ends = sweep.hf_muf(((45, 0), (44.2, 19.0)), **settings)
        named = sweep.hf_muf([{"lat0": 45, "lon0": 0, "azimuth": g.azimuth,
                               "distance": g.distance}], **settings)
    assert float(ends.distance[0]) == g.distance and float(ends.azimuth[0]) == g.azimuth
    assert same_bits(ends.muf.values, named.muf.values)
    with pytest.warns(DeprecationWarning, match=r"\(lon0, lat0, azimuth, ground range\) is deprecated"):
        old = sweep.hf_muf((0, 45, g.azimuth, g.distance), **settings)
    assert same_bits(old.muf.values, ends.muf.values)


def test_a_muf_is_not_capped_at_the_highest_scanned_frequency():
    # The link search brackets the MUF with its own probe frequencies.
    low = dict(HF_SMALL, frequencies=[4, 6, 8])
    ds = sweep.hf_muf({"lat0": 45, "lon0": 0, "azimuth": 90, "distance": 1500}, 6, 12, 100,
                      hops=1, **low)
    full = sweep.hf_muf({"lat0": 45, "lon0": 0, "azimuth": 90, "distance": 1500}, 6, 12, 100,
                        hops=1, **dict(HF_SMALL, frequencies=[4, 6, 8, 12, 16, 20, 24, 28]))
    assert float(ds.muf) > 8
    assert float(ds.muf) == float(full.muf)