"""The cores run with the GIL released: Python keeps running beside them."""

import threading
import time

import radioprop
from conftest import SEA_5KM


def test_python_runs_while_a_core_computes():
    window = {}

    def call():
        window["start"] = time.perf_counter()
        radioprop.zorvan(20, 1, 1000, 2, SEA_5KM, 2, [20, 1000], [330, 448], 5000, 100, 21, 11,
                         threads=1)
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
