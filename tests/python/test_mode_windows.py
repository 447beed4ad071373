"""bench/mode_windows.py on the first paths of its seeded table: hf_predict's
traced modes never above their MUF nor missing inside their window, and the
two directions of a path close in modes and fields."""

import os
import sys

import numpy as np

BENCH = os.path.join(os.path.dirname(__file__), "..", "..", "bench")
sys.path.insert(0, BENCH)
try:
    import mode_windows
finally:
    sys.path.pop(0)

PATHS = 3
STEP = 2.0  # MHz


def test_seeded_paths_keep_their_modes_and_are_nearly_reciprocal():
    f = mode_windows.frequencies(STEP)
    results = [mode_windows.run_path((p, f, 0)) for p in mode_windows.table(PATHS, 31)]
    c = mode_windows.measure(results)
    summary = {k: v for k, v in c.items() if not isinstance(v, np.ndarray)}
    assert c["windows"] > 10, summary
    assert c["above_muf"] == 0, summary
    assert c["gap_frequencies"] == 0, summary
    # Measured: the mode sets of the two directions differ at 4 of 45
    # frequencies (a ray next to an escape found one way only), 87 % of the
    # fields within 1 dB.
    assert c["set_differ"] <= 0.15 * c["set_total"], summary
    d = c["field_differences"]
    assert len(d) > 20, summary
    assert np.mean(d <= 1.0) >= 0.75, (np.sort(d), summary)
