"""The README's Python gallery end to end on small settings, and what the
pictures of radioprop.plot show."""

import os
import subprocess
import sys
from pathlib import Path

import matplotlib
import numpy as np
import pytest
import xarray as xr

matplotlib.use("Agg")
import matplotlib.colors  # noqa: E402
import matplotlib.image  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

import radioprop  # noqa: E402
from radioprop import plot  # noqa: E402
from conftest import HILL_LAND  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
# An SNR (dB) that some hours of the planner's small table reach and others not.
REQUIRED = 10.0


@pytest.mark.parametrize("script, arguments, printed", [
    ("hf_muf_day.py", ["--client", "serial"], "1 hop : MUF"),
    ("sweep_coverage.py", ["--client", "serial"], "12 radials, loss 20 m above the ground"),
    ("hf_fan.py", [], "MHz: 2 of 2 rays come back"),
    ("hf_planner.py", [], "18 UT: MUF"),
    ("hf_reliability.py", [], "18 UT: most reliable"),
    ("hf_area_map.py", [], "25 receivers; field from"),
    ("rays_3d.py", [], "X wave: "),
])
def test_gallery_script_draws_its_picture(tmp_path, script, arguments, printed):
    picture = tmp_path / "picture.png"
    done = subprocess.run([sys.executable, str(EXAMPLES / script), str(picture), "--small",
                           *arguments], capture_output=True, text=True, timeout=240,
                          env=dict(os.environ, RADIOPROP_THREADS="2", DISPLAY=""))
    assert done.returncode == 0, done.stderr
    assert printed in done.stdout and f"wrote {picture}" in done.stdout
    image = matplotlib.image.imread(picture)
    # Not a blank page: many colours.
    assert image.shape[0] > 200 and len(np.unique(image.reshape(-1, image.shape[2]), axis=0)) > 50


@pytest.fixture(scope="module")
def grid():
    return radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 4, 20, 60, 120)


def test_rays_over_the_grid(grid):
    fig, ax = plt.subplots()
    rays = radioprop.pellac_fan(0, [10, 20, 30], 8, 4, 20, grid, max_hops=2)
    _, bar = plot.rays(grid, 4, 20, rays, ax=ax)
    lines = ax.get_lines()
    assert [list(line.get_xdata()) for line in lines] == [list(r.range) for r in rays]
    # Coloured by elevation: red low, white high; the legend names them.
    assert lines[0].get_color() == pytest.approx((0.8, 0.0, 0.05))
    assert lines[-1].get_color() == pytest.approx((1.0, 1.0, 1.0))
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["10 deg", "20 deg", "30 deg"]
    assert ax.get_xlim() == (0, 59 * 20) and bar.ax.get_ylabel() == "plasma frequency (MHz)"
    plt.close(fig)


def test_coverage_leaves_the_ground_blank():
    fig, ax = plt.subplots()
    loss = radioprop.zorvan(30, 2, 1000, 5, HILL_LAND, 4, [0, 50, 100, 1000],
                            [330, 345, 330, 440], 3000, 150, 16, 13)
    assert (loss == 260).any()
    plot.coverage(loss, HILL_LAND, xmax=3000, zmax=150, ax=ax)
    shown = ax.get_images()[0].get_array()
    assert shown.shape == (13, 16)  # height up, range across
    assert np.array_equal(np.ma.getmaskarray(shown) | np.isnan(shown.filled(np.nan)), loss.T == 260)
    with pytest.raises(ValueError, match="give xmax and zmax"):
        plot.coverage(loss, HILL_LAND, ax=ax)
    plt.close(fig)


def test_ionogram_draws_each_hop_count_and_its_muf(grid):
    link = radioprop.pellac_link(0, 800, np.arange(3.0, 20.0, 1.0), 4, 20, grid,
                                 hops=[1, 2], elevations=np.arange(2.0, 60.0, 2.0), points=False)
    modes, muf = link
    fig, ax = plt.subplots()
    plot.ionogram(modes, muf, hops=[1, 2], ax=ax, distance=800)
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert labels == [f"1 hop, MUF {muf[0]:.2f} MHz", f"2 hops, MUF {muf[1]:.2f} MHz"]
    dashed = [line for line in ax.get_lines() if line.get_linestyle() == "--"]
    assert sorted(line.get_xdata()[0] for line in dashed) == sorted(muf)
    assert "800 km" in ax.get_title()
    # With the E layer's MUFs, each label names the layer that sets the MUF.
    ax.clear()
    plot.ionogram(modes, muf, hops=[1, 2], ax=ax, muf_e=link.muf_e)
    layers = ["E" if e == m else "F" for e, m in zip(link.muf_e, muf)]
    assert [t.get_text() for t in ax.get_legend().get_texts()] == [
        f"{name}, MUF {m:.2f} MHz ({layer} layer)"
        for name, m, layer in zip(["1 hop", "2 hops"], muf, layers)]
    plt.close(fig)


def test_planner_draws_the_table_each_layers_muf_and_where_no_frequency_is_usable():
    day = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, [0.0, 6.0, 12.0, 18.0], 10,
                               [4.0, 8.0, 12.0, 16.0, 20.0], geometry="method", required_snr=REQUIRED)
    unusable = day.hour.values[np.isnan(day.luf.values)]
    assert 0 < unusable.size < day.hour.size  # both kinds of hour in the table
    fig, ax = plt.subplots()
    _, bar = plot.planner(day, value="reliability", ax=ax)
    mesh = ax.collections[0]
    assert np.array_equal(np.asarray(mesh.get_array()).reshape(5, 4), day.reliability.values.T,
                          equal_nan=True)
    lines = {line.get_label(): line.get_ydata() for line in ax.get_lines()}
    assert np.array_equal(lines["MUF, F layer"], day.muf_f.max("hops").values, equal_nan=True)
    if day.muf_e.notnull().any():
        assert np.array_equal(lines["MUF, E layer"], day.muf_e.max("hops").values, equal_nan=True)
    assert np.array_equal(lines["LUF"], day.luf.values, equal_nan=True)
    # The hours without a LUF hatched, one span each, named once in the legend.
    to_data = ax.transData.inverted()
    spans = [p.get_window_extent().transformed(to_data) for p in ax.patches if p.get_hatch()]
    assert np.allclose(sorted((b.x0 + b.x1) / 2 for b in spans), unusable)
    assert ax.get_legend_handles_labels()[1].count("no usable frequency") == 1
    assert bar.ax.get_ylabel() == day.reliability.attrs["long_name"]
    plt.close(fig)


def test_muf_hours_draws_each_hop_counts_mufs_per_layer():
    hours, hops = np.arange(0.0, 24.0, 6.0), [1, 2]
    e = np.array([[np.nan, np.nan], [9.0, 14.0], [10.0, 15.0], [np.nan, np.nan]])
    f = np.array([[7.0, 11.0], [8.0, 13.0], [12.0, 18.0], [6.0, 9.0]])
    day = xr.Dataset({"muf": (("hour", "hops"), np.fmax(e, f)), "muf_e": (("hour", "hops"), e),
                      "muf_f": (("hour", "hops"), f)}, coords={"hour": hours, "hops": hops})
    fig, ax = plt.subplots()
    plot.muf_hours(day, ax=ax)
    lines = {line.get_label(): line.get_ydata() for line in ax.get_lines()}
    assert sorted(lines) == ["1 hop, E layer", "1 hop, F layer", "2 hops, E layer", "2 hops, F layer"]
    for k, n in enumerate(hops):
        name = f"{n} hop{'s' if n > 1 else ''}"
        assert np.array_equal(lines[f"{name}, E layer"], e[:, k], equal_nan=True)
        assert np.array_equal(lines[f"{name}, F layer"], f[:, k])
    # The MUF alone: one curve a hop count, as before.
    ax.clear()
    plot.muf_hours(day.muf, ax=ax)
    assert [line.get_label() for line in ax.get_lines()] == ["1 hop", "2 hops"]
    plt.close(fig)


def test_area_map_leaves_nan_blank_and_checks_its_grid():
    fig, ax = plt.subplots()
    values = np.array([[1.0, np.nan, 3.0], [4.0, 5.0, 6.0]])
    plot.area_map([40, 50], [0, 10, 20], values, transmitter=(45, 10), ax=ax)
    shown = ax.collections[0].get_array()
    assert np.array_equal(np.ma.getmaskarray(shown).reshape(2, 3), np.isnan(values))
    assert list(ax.get_lines()[0].get_xdata()) == [10]  # the star at the transmitter's longitude
    with pytest.raises(ValueError, match="values must be 2 x 3"):
        plot.area_map([40, 50], [0, 10, 20], values.T, ax=ax)
    plt.close(fig)


def test_rays_3d_draws_each_track_and_its_heights():
    v = radioprop.plasma_volume(np.arange(40, 51), np.arange(5, 16), np.arange(0, 401, 5), 6,
                                12, 0, 100)
    rays = radioprop.pellac_3d([45, 10], [10, 10, 30], [0, 90, 90], 9, v, points=True)
    fig, (ground, heights) = plt.subplots(1, 2)
    plot.rays_3d(rays, axes=(ground, heights), label="O ")
    # One track and one set of landings a ray on the map, one height line.
    tracks = ground.get_lines()[::2]
    for i, line in enumerate(tracks):
        k = int(rays.point_count[i])
        assert list(line.get_xdata()) == list(rays.point_longitude.values[i, :k])
        assert list(line.get_ydata()) == list(rays.point_latitude.values[i, :k])
    lines = heights.get_lines()
    assert len(tracks) == len(lines) == 3
    assert list(lines[2].get_ydata()) == list(rays.point_height.values[2, :int(rays.point_count[2])])
    # Along the ground: from 0 at the origin, the great-circle distance.
    assert lines[1].get_xdata()[0] == 0 and np.all(np.diff(lines[1].get_xdata()) >= 0)
    # Coloured and named by elevation, each elevation once.
    assert [t.get_text() for t in ground.get_legend().get_texts()] == ["O 10 deg", "O 30 deg"]
    assert matplotlib.colors.to_rgba(tracks[0].get_color()) != matplotlib.colors.to_rgba(tracks[2].get_color())
    with pytest.raises(ValueError, match="points=True"):
        plot.rays_3d(radioprop.pellac_3d([45, 10], [10], 0, 9, v), axes=(ground, heights))
    plt.close(fig)
