"""Every units attribute of every Dataset the package makes is a unit that
UDUNITS-2 (Debian's udunits-bin, the library CF relies on) understands."""

import shutil
import subprocess

import numpy as np
import pytest

import radioprop
from radioprop import sweep
from conftest import RADIALS, SETTINGS

MOSCOW, BIRMINGHAM = [55.75, 37.58], [52.4862, -1.8904]
VOLUME = radioprop.plasma_volume(np.arange(40, 51), np.arange(5, 16), np.arange(0, 401, 5), 6,
                                 12, 0, 100)


def units_of(ds):
    found = {}
    for name, v in list(ds.data_vars.items()) + list(ds.coords.items()):
        if "units" in v.attrs:
            found.setdefault(v.attrs["units"], name)
    return found


@pytest.fixture(scope="module")
def every_units():
    datasets = [
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, 18, 10, [7.0, 14.0]),
        radioprop.hf_predict(MOSCOW, BIRMINGHAM, 5, [6, 18], 10, [7.0, 14.0], geometry="method"),
        sweep.hf_predict((MOSCOW, BIRMINGHAM), 5, 18, 10, [7.0], geometry="method", client="serial"),
        sweep.hf_muf(((45, 0), (44.2, 19.0)), 6, 12, 100, hops=1, frequencies=[4, 10, 16],
                     elevations=np.arange(1.0, 61.0), client="serial"),
        sweep.coverage(RADIALS, client="serial", **SETTINGS),
        VOLUME,
        radioprop.pellac_3d([45, 10], [10, 30], 30, 9, VOLUME, points=True),
    ]
    found = {}
    for ds in datasets:
        for units, name in units_of(ds).items():
            found.setdefault(units, f"{ds.attrs['history'].split()[0]}: {name}")
    return found


def test_every_units_attribute_is_understood_by_udunits(every_units):
    udunits = shutil.which("udunits2")
    if udunits is None:
        pytest.skip("needs udunits2 (Debian: udunits-bin)")
    refused = []
    for units, where in sorted(every_units.items()):
        out = subprocess.run([udunits, "-H", units, "-W", ""], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=30)
        if out.returncode != 0 or "Don't recognize" in out.stdout + out.stderr:
            refused.append(f"{units!r} ({where})")
    assert not refused, "udunits2 refuses " + ", ".join(refused)
    # One spelling for each kind of quantity.
    assert "h" in every_units and not {"hour", "h UT", "degrees", "dB"} & set(every_units)
