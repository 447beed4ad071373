"""bench/hf_d1.py on a bank of its own: each file said to be or not to be the
one the published figures were measured on, and measured either way."""

import hashlib
import os
import subprocess
import sys

BENCH = os.path.join(os.path.dirname(__file__), "..", "..", "bench", "hf_d1.py")
HOURS = ",".join(["99"] * 5 + ["20"] + ["99"] * 18)
BANK = {
    "D1_Table1.csv": "ID,TX,RX,Freq,TXLat,TXLong,RXLat,RXLong,km,SSN,Year,Month\n"
                     "1,A,B,6.1,49.40N,6.19E,51.07N,7.16E,175,40,84,8\n",
    "D1_Table2.csv": f"ID,Y,M,hours\n1,84,8,{HOURS}\n",
    "D1Comp.csv": f"ID,Y,M,hours\n1,84,8,{HOURS}\n",
}


def test_other_files_are_named_as_such_and_measured(tmp_path):
    for name, text in BANK.items():
        (tmp_path / name).write_text(text)
    sys.path.insert(0, os.path.dirname(BENCH))
    try:
        import hf_d1
    finally:
        sys.path.pop(0)
    values = tmp_path / "values.csv"
    out = subprocess.run([sys.executable, BENCH, str(tmp_path), "--workers", "1",
                          "--option", "geometry=method", "--csv", str(values)],
                         capture_output=True, text=True, timeout=120, check=True).stdout
    for name, text in BANK.items():
        digest = hashlib.sha256(text.encode()).hexdigest()
        assert f"{name}: sha256 {digest} ({hf_d1.NOT_PUBLISHED})" in out
    assert "D1_Table3.csv: absent" in out
    assert "1 circuit-months, 1 measured hours" in out
    # The table again from the values written, twice over: the same figures, twice the count.
    again = subprocess.run([sys.executable, BENCH, "--from-csv", str(values), str(values)],
                           capture_output=True, text=True, timeout=60, check=True).stdout
    first = [line for line in out.splitlines() if line.startswith("all ")][0]
    second = [line for line in again.splitlines() if line.startswith("all ")][0]
    assert "2 measured hours from 2 files" in again
    assert second.split()[2:5] == first.split()[2:5] and second.split()[1] == "2"
    # The published digests are those of the files the figures were measured on.
    known = dict(hf_d1.PUBLISHED_SHA256)
    try:
        hf_d1.PUBLISHED_SHA256["D1_Table2.csv"] = hashlib.sha256(BANK["D1_Table2.csv"].encode()).hexdigest()
        lines = hf_d1.file_set(str(tmp_path))
    finally:
        hf_d1.PUBLISHED_SHA256.update(known)
    assert [line.endswith("(the published figures' file)") for line in lines] == [False, True, False, False]
