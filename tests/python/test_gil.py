"""The cores run with the GIL released: Python keeps running beside them;
Ctrl-C stops them."""

import _thread
import threading
import time

import numpy as np
import pytest

import radioprop
from conftest import SEA_5KM


# A volume of 641 x 801 columns, over half a second; rays through a small one, seconds.
WIDE = (np.arange(-80, 80.01, 0.25), np.arange(-100, 100.01, 0.25), np.arange(0.0, 501.0, 50.0),
        6, 12, 0, 100)
SMALL = (np.arange(35.0, 56.0), np.arange(-5.0, 26.0), np.arange(0.0, 501.0, 4.0), 6, 12, 0, 100)


def fan_3d():
    v = radioprop.plasma_volume(*SMALL)
    return lambda: radioprop.pellac_3d([45, 10], np.linspace(3, 60, 2000), 30, 9, v, threads=2)


@pytest.mark.parametrize("core", [
    lambda: radioprop.zorvan(20, 1, 1000, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21,
                             11, threads=1),
    lambda: radioprop.pellac_3d([45, 10], np.linspace(5, 40, 240), 30, 9,
                                radioprop.plasma_volume(*SMALL), spreading=False, threads=1),
], ids=["zorvan", "pellac_3d"])
def test_python_runs_while_a_core_computes(core):
    window = {}

    def call():
        window["start"] = time.perf_counter()
        core()
        window["end"] = time.perf_counter()

    worker = threading.Thread(target=call)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    # Held through the call, the GIL would let this thread run at most one
    # switch interval (5 ms) after the call began; count only the middle of
    # the call, well away from both ends.
    start, end = window["start"], window["end"]
    margin = 0.2 * (end - start)
    inside = [t for t in ticks if start + margin < t < end - margin]
    assert end - start > 0.1
    assert len(inside) > 1000


SEA_20KM = np.array([[0, 20000], [0, 0], [4, 4], [70, 70], [0, 0]], dtype=float)


@pytest.mark.parametrize("call, delay", [
    # seconds of march at 3 GHz
    (lambda: radioprop.zorvan(20, 1, 3000, 2, SEA_20KM, 2, [20, 1000], [330, 448], 20000, 300,
                              51, 31, threads=2), 0.3),
    # a plasma grid of 2001 x 20000, over half a second
    (lambda: radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 1, 1, 20000, 2001), 0.1),
    (lambda: radioprop.plasma_volume(*WIDE), 0.1),
    (fan_3d(), 0.3),
], ids=["zorvan", "plasma", "plasma_volume", "pellac_3d"])
def test_ctrl_c_stops_a_long_call(call, delay):
    timer = threading.Timer(delay, _thread.interrupt_main)
    finished = []
    start = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        call()
        finished.append(time.perf_counter() - start)
        time.sleep(5)  # the interrupt still comes, here
    timer.cancel()
    assert not finished and time.perf_counter() - start < 2.5
