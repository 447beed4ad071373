"""plasma, pellac and zorvan from Python: the MEX functions' values to the
bit, their reading of the inputs, their errors."""

import numpy as np
import pytest

import radioprop
from conftest import HILL_LAND, SEA_5KM, run_octave, same_bits

PLASMA_CALLS = [
    (0, 45, 90, 100, 6, 12, 0, 2, 10, 20, 300),
    # westward path, the last minute of the day, counts truncated
    (-75.5, -30, 200, 10, 1, 23, 59, 5, 50, 7.9, 40.9),
    # one-element arrays are their value; no column
    ([140], np.array([[35.0]]), 0, 150, 12, 3, 30, 10, 100, 0, 20),
]
# Each ray through the grid of the plasma call before it.
PELLAC_CALLS = [
    (0, 20, 10, 2, 10, 20, 300, "grid"),
    (0, 45, -10, 2, 10, 20, 300, "grid"),          # no phase path and loss
    (150, 5, 7, 2, 10, 20.9, 300.5, "grid"),       # start high, counts truncated
]
ZORVAN_CALLS = [
    (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
    (30, 2, 1000, 5, HILL_LAND, 4, [0, 50, 100, 1000], [330, 345, 330, 440], 3000, 150, 16, 13),
    # 1.9 is polarisation 1; a negative conductivity counts as its absolute value
    (15, 1.9, 500, 2, SEA_5KM * [[1], [1], [-1], [1], [1]], 2, [5, 500], [340, 400],
     4000, 60, 9, 7),
]


def python_call(name, inputs, grid):
    inputs = [grid if isinstance(v, str) else v for v in inputs]
    if name == "Pellac":
        return list(radioprop.pellac(*inputs))
    return [getattr(radioprop, name)(*inputs)]


def test_bits_equal_to_the_mex_functions():
    calls = [("plasma", PLASMA_CALLS[0])] + [("Pellac", c) for c in PELLAC_CALLS]
    calls += [("plasma", c) for c in PLASMA_CALLS[1:]]
    calls += [("Zorvan", c) for c in ZORVAN_CALLS]
    expected = run_octave(calls)
    grid = None
    for (name, inputs), want in zip(calls, expected):
        got = python_call(name.lower() if name == "Zorvan" else name, inputs, grid)
        if name == "plasma":
            grid = got[0]
        if name == "Pellac":
            # k is an int, the arrays are 1-D; MATLAB's are k x 1
            assert got[0] == want[0][0, 0]
            got = [np.reshape(got[0], (1, 1))] + [g.reshape(-1, 1) for g in got[1:]]
        for g, w in zip(got, want):
            assert same_bits(g, w), (name, inputs)


def test_ray_is_a_named_tuple():
    g = radioprop.plasma(*PLASMA_CALLS[0])
    r = radioprop.pellac(0, 20, 10, 2, 10, 20, 300, g)
    k, group, phase, loss, rng, height = r
    assert k == r.k == len(r.group) == len(rng) and isinstance(k, int)
    assert (r.group[0], r.range[0], r.height[0]) == (0.0, 0.0, 0.0)
    assert group is r.group and height is r.height


def test_arrays_are_read_column_major():
    # The same terrain in C order, as a transposed view and as nested lists.
    args = list(ZORVAN_CALLS[1])
    want = radioprop.zorvan(*args)
    for terrain in (np.ascontiguousarray(HILL_LAND), HILL_LAND.T.copy().T, HILL_LAND.tolist()):
        args[4] = terrain
        assert same_bits(radioprop.zorvan(*args), want)
    # A flat vector of 5*M values, point after point, is the same table.
    args[4] = HILL_LAND.ravel(order="F")
    assert same_bits(radioprop.zorvan(*args), want)
    # The plasma grid: pellac reads it column-major whatever its memory order.
    g = radioprop.plasma(*PLASMA_CALLS[0])
    r1 = radioprop.pellac(0, 20, 10, 2, 10, 20, 300, g)
    r2 = radioprop.pellac(0, 20, 10, 2, 10, 20, 300, np.ascontiguousarray(g))
    assert all(same_bits(a, b) for a, b in zip(r1[1:], r2[1:]))


def test_zorvan_threads_do_not_change_the_result():
    one = radioprop.zorvan(*ZORVAN_CALLS[0], threads=1)
    for n in (None, 3):
        assert same_bits(radioprop.zorvan(*ZORVAN_CALLS[0], threads=n), one)


GRID = np.ones((6, 4))
BAD_CALLS = [
    # (function, inputs, exception, message)
    ("plasma", (0, 45, 90, 100, 13, 12, 0, 2, 10, 5, 5), ValueError,
     "input 5 (month) must be a whole number from 1 to 12"),
    ("plasma", (0, 45, 90, 100, 6.5, 12, 0, 2, 10, 5, 5), ValueError,
     "input 5 (month) must be a whole number from 1 to 12"),
    ("plasma", (0, 45, 90, 100, 6, 25, 0, 2, 10, 5, 5), ValueError,
     "input 6 (hour) must be a whole number from 0 to 23"),
    ("plasma", (0, 45, 90, 100, 6, 12.5, 0, 2, 10, 5, 5), ValueError,
     "input 6 (hour) must be a whole number from 0 to 23"),
    ("plasma", (0, 45, 90, 100, 6, 12, 60, 2, 10, 5, 5), ValueError,
     "input 7 (minute) must be a whole number from 0 to 59"),
    ("plasma", (0, 45, 90, 1e6, 6, 12, 0, 2, 10, 5, 5), ValueError,
     "input 4 (R) must be a sunspot number from 0 to 200"),
    ("plasma", (0, 45, 90, -1, 6, 12, 0, 2, 10, 5, 5), ValueError,
     "input 4 (R) must be a sunspot number from 0 to 200"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 0, 10, 5, 5), ValueError,
     "input 8 (dh) must be a positive finite number of km"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 1e300, 10, 5, 5), ValueError,
     "input 8 (dh): the top row, (nh - 1) * dh = 4e+300 km, must not lie above 10000 km"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, -10, 5, 5), ValueError,
     "input 9 (dr) must not be negative"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, 1e4, 6, 5), ValueError,
     "input 9 (dr): the path, (nr - 1) * dr = 50000 km, must not exceed 40074 km, once around "
     "the Earth"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, 10, 5, 2002), ValueError,
     "input 11 (nh) must not exceed 2001"),
    # No number at all: TypeError naming the Python parameter (Octave
    # refuses logical arrays too).
    ("plasma", ("x", 45, 90, 100, 6, 12, 0, 2, 10, 5, 5), TypeError,
     "lon0 must be a real number or an array of real numbers, not str"),
    ("plasma", (0, 45, 1j, 100, 6, 12, 0, 2, 10, 5, 5), TypeError,
     "azimuth must be a real number or an array of real numbers, not complex"),
    ("plasma", (0, None, 90, 100, 6, 12, 0, 2, 10, 5, 5), TypeError,
     "lat0 must be a real number or an array of real numbers, not None"),
    ("plasma", (0, 45, 90, 100, True, 12, 0, 2, 10, 5, 5), TypeError,
     "month must be a real number or an array of real numbers, not bool"),
    ("pellac", (0, 20, 10, 2, 10, 4, 6, np.ones((6, 4), dtype=bool)), TypeError,
     "grid must be a real number or an array of real numbers, not an array of bool"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, "x"], [330, 448], 3000, 100, 16, 11), TypeError,
     "levh must be a real number or an array of real numbers, not an array of text"),
    ("plasma", (0, 45, 90, [], 6, 12, 0, 2, 10, 5, 5), ValueError,
     "input 4 must not be empty"),
    ("plasma", (0, 91, 90, 100, 6, 12, 0, 2, 10, 5, 5), ValueError,
     "input 2 (lat0) must lie between -90 and 90 degrees"),
    ("plasma", (float("nan"), 45, 90, 100, 6, 12, 0, 2, 10, 5, 5), ValueError,
     "input 1 (lon0) must be a finite number of degrees"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, 10, float("nan"), 5), ValueError,
     "input 10 must be a finite number within the 32-bit integer range"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, 10, 2.0**31, 5), ValueError,
     "input 10 must be a finite number within the 32-bit integer range"),
    ("pellac", (0, float("inf"), 10, 2, 10, 4, 6, GRID), ValueError,
     "input 2 (elev) must be a finite number of degrees"),
    ("pellac", (0, 20, 10, 0, 10, 4, 6, GRID), ValueError,
     "input 4 (dh) must be a positive finite number of km"),
    ("pellac", (0, 20, 10, 2, float("inf"), 4, 6, GRID), ValueError,
     "input 5 (dr) must be a positive finite number of km"),
    ("pellac", (0, 20, 10, 2, 10, 3, 6, GRID), ValueError, "input 6 (nr) must be at least 4"),
    ("pellac", (0, 20, 10, 2, 10, 4, 5, GRID), ValueError, "input 7 (nh) must be at least 6"),
    ("pellac", (0, 20, 10, 2, 10, 4, 7, np.ravel(GRID)), ValueError,
     "input 8 must hold at least nh*nr values"),
    # a transposed grid would be read in the wrong order
    ("pellac", (0, 20, 10, 2, 10, 4, 6, np.transpose(GRID)), ValueError,
     "input 8 (grid) is a 4 x 6 matrix, not nh x nr = 6 x 4 (heights x ranges);"
     " a vector of at least nh*nr values is read column-major"),
    ("pellac", (-100, 20, 10, 2, 10, 4, 6, GRID), ValueError,
     "inputs 4 (dh) and 7 (nh): the grid top (nh - 2) * dh - 10 = -2 km must lie above the"
     " ground and at most 63781.35 km (ten Earth radii)"),
    ("pellac", (0, 20, 1e-300, 25, 10, 4, 6, GRID), ValueError,
     "input 3 (f) must be 0 or have a magnitude from 1 to 1000000 MHz (a negative f traces the ray"
     " without phase path and loss)"),
    ("zorvan", (20, 1, 300, 3, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 5 must hold at least 5*M values"),
    ("zorvan", (20, 1, 300, 1, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 4 (terrain count) must be at least 2"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 3, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 7 must hold at least K values"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 0, 21, 11),
     ValueError, "input 10 (zmax) must be a positive finite number of metres"),
    ("zorvan", (20, 1, -300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 3 (f) must be a positive finite number of MHz"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 1, 11),
     ValueError, "input 11 (Nr) must be at least 2"),
    # Zorvan: what the model covers, and the layout of the tables
    ("zorvan", (20, 3, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 2 (pol) must be 1 (horizontal) or 2 (vertical)"),
    ("zorvan", (20, 1, 1e-300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 3 (f) must lie between 1 MHz and 100 GHz (1 to 100000 MHz), not 1e-300 MHz"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 1e9, 100, 21, 11),
     ValueError, "input 9 (xmax) must be at most 20037508 m, half the Earth's circumference, "
     "not 1e+09 m"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 1e5, 21, 11),
     ValueError, "input 10 (zmax) must be at most 50000 m, the top of the stratosphere, not 100000 m"),
    ("zorvan", (20, 1, 300, 2, np.hstack([SEA_5KM, SEA_5KM]), 2, [20, 1000], [330, 448], 5000, 100,
                21, 11),
     ValueError, "input 5 must be 5 x M = 5 x 2 (one column per terrain point) or a vector of "
     "5*M values, not 5 x 4"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000, 2000], [330, 448], 5000, 100, 21, 11),
     ValueError, "input 7 must be a vector of K = 2 values, not 1 x 3"),
    ("zorvan", (10, 1, 1000, 2, SEA_5KM, 3, [10, 0, 1000], [330, 332, 448], 5000, 100, 26, 21),
     ValueError, "input 7: level heights must increase from level 1 at 0 m: level 2 lies at 0 m, "
     "not above level 1 at 0 m"),
    # the grid is larger than the driver lets a call hold
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 2**20, 2**10),
     MemoryError, "out of memory: the loss grid needs 1048576 x 1024 values (about 8.6 GB)"),
]


@pytest.mark.parametrize("name, inputs, error, message", BAD_CALLS)
def test_bad_input_raises_the_mex_message(name, inputs, error, message):
    with pytest.raises(error) as e:
        getattr(radioprop, name)(*inputs)
    assert str(e.value) == message


# An array where one value is read: no silent first element.
MANY = np.arange(24)
MANY_VALUES = [
    # (function, inputs, input, shape, what to use instead)
    ("plasma", (0, 45, 90, 100, 6, MANY, 0, 2, 10, 5, 5), "input 6 (hour)", (24,),
     "radioprop.sweep.hf_muf"),
    ("plasma", ([0, 1], 45, 90, 100, 6, 12, 0, 2, 10, 5, 5), "input 1 (lon0)", (2,), "sweep"),
    ("plasma", (0, 45, 90, 100, 6, 12, 0, 2, 10, 5, [[5, 6]]), "input 11 (nh)", (1, 2),
     "sweep"),
    ("pellac", (0, [10, 20, 30], 10, 2, 10, 4, 6, GRID), "input 2 (elev)", (3,),
     "radioprop.pellac_fan"),
    ("pellac", (0, 20, np.array([5.0, 10.0]), 2, 10, 4, 6, GRID), "input 3 (f)", (2,),
     "pellac_fan"),
    ("pellac", (0, 20, 10, 2, 10, 4, (6, 7), GRID), "input 7 (nh)", (2,), "pellac_fan"),
    ("zorvan", (20, [1, 2], 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11),
     "input 2 (pol)", (2,), "radioprop.sweep.coverage"),
    ("zorvan", (20, 1, 300, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, [50, 100], 21, 11),
     "input 10 (zmax)", (2,), "sweep.coverage"),
    ("pellac_fan", ([0, 1], [10], 10, 2, 10, GRID), "input 1 (hs)", (2,),
     "pellac_fan once per height"),
    ("pellac_link", (0, [500, 1000], [10], 2, 10, GRID), "input 2 (D)", (2,),
     "radioprop.sweep.hf_muf"),
]


@pytest.mark.parametrize("name, inputs, which, shape, instead", MANY_VALUES)
def test_an_array_for_one_value_is_refused(name, inputs, which, shape, instead):
    with pytest.raises(ValueError) as e:
        getattr(radioprop, name)(*inputs)
    message = str(e.value)
    assert message.startswith(f"{which} must be a single number, not an array of shape {shape}")
    assert instead in message


def test_keywords_in_any_order_equal_the_positional_call():
    g = radioprop.plasma(*PLASMA_CALLS[0])
    by_name = radioprop.plasma(nh=300, nr=20, dr=10, dh=2, minute=0, hour=12, month=6, ssn=100,
                               azimuth=90, lat0=45, lon0=0)
    assert same_bits(by_name, g)
    r = radioprop.pellac(0, 20, 10, 2, 10, 20, 300, g)
    assert same_bits(radioprop.pellac(grid=g, nh=300, nr=20, dr=10, dh=2, f=10, elev=20,
                                      hs=0).height, r.height)
    z = ZORVAN_CALLS[0]
    assert same_bits(radioprop.zorvan(*z[:4], terrain=z[4], k=z[5], levh=z[6], levm=z[7],
                                      xmax=z[8], zmax=z[9], nr=z[10], nc=z[11]),
                     radioprop.zorvan(*z))


@pytest.mark.parametrize("threads", [-1, 4097, 2.5, True, "4"])
def test_bad_thread_count(threads):
    with pytest.raises(ValueError, match="threads must be a positive integer"):
        radioprop.zorvan(*ZORVAN_CALLS[0], threads=threads)


def test_threads_0_is_the_default_count_as_in_octave():
    assert same_bits(radioprop.zorvan(*ZORVAN_CALLS[0], threads=0),
                     radioprop.zorvan(*ZORVAN_CALLS[0]))


@pytest.mark.parametrize("name, count", [("plasma", 10), ("pellac", 9), ("zorvan", 13)])
def test_wrong_input_count_is_a_type_error(name, count):
    with pytest.raises(TypeError):
        getattr(radioprop, name)(*range(count))

