"""The README's Python gallery end to end on small settings, and what the
pictures of radioprop.plot show."""

import os
import subprocess
import sys
from pathlib import Path

import matplotlib
import numpy as np
import pytest

matplotlib.use("Agg")
import matplotlib.image  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

import radioprop  # noqa: E402
from radioprop import plot  # noqa: E402
from conftest import HILL_LAND  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


@pytest.mark.parametrize("script, arguments, printed", [
    ("hf_muf_day.py", ["--client", "serial"], "1 hop : MUF"),
    ("sweep_coverage.py", ["--client", "serial"], "12 radials, loss 20 m above the ground"),
    ("hf_fan.py", [], "MHz: 2 of 2 rays come back"),
    ("hf_planner.py", [], "18 UT: MUF"),
    ("hf_area_map.py", [], "25 receivers; field from"),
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
    modes, muf = radioprop.pellac_link(0, 800, np.arange(3.0, 20.0, 1.0), 4, 20, grid,
                                       hops=[1, 2], elevations=np.arange(2.0, 60.0, 2.0),
                                       points=False)
    fig, ax = plt.subplots()
    plot.ionogram(modes, muf, hops=[1, 2], ax=ax, distance=800)
    labels = [t.get_text() for t in ax.get_legend().get_texts()]
    assert labels == [f"1 hop, MUF {muf[0]:.2f} MHz", f"2 hops, MUF {muf[1]:.2f} MHz"]
    dashed = [line for line in ax.get_lines() if line.get_linestyle() == "--"]
    assert sorted(line.get_xdata()[0] for line in dashed) == sorted(muf)
    assert "800 km" in ax.get_title()
    plt.close(fig)


def test_planner_draws_the_table_with_its_muf_and_luf():
    day = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, [0.0, 6.0, 12.0, 18.0], 10,
                               [4.0, 8.0, 12.0, 16.0, 20.0], geometry="method")
    fig, ax = plt.subplots()
    _, bar = plot.planner(day, value="reliability", ax=ax)
    mesh = ax.collections[0]
    assert np.array_equal(np.asarray(mesh.get_array()).reshape(5, 4), day.reliability.values.T,
                          equal_nan=True)
    muf, luf = ax.get_lines()
    assert np.array_equal(muf.get_ydata(), day.muf.values)
    assert np.array_equal(luf.get_ydata(), day.luf.values, equal_nan=True)
    assert bar.ax.get_ylabel() == day.reliability.attrs["long_name"]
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
