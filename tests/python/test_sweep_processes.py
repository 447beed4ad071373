"""A sweep against a scheduler and two workers started as separate
processes on 127.0.0.1, stopped at the end."""

import json
import os
import subprocess
import sys
import tempfile
import time

import pytest

from radioprop import sweep
from conftest import RADIALS, SETTINGS


def _dask_command(name):
    """`dask scheduler` or the older `dask-scheduler`, beside this interpreter."""
    bin_dir = os.path.dirname(sys.executable)
    if os.path.exists(os.path.join(bin_dir, "dask")):
        return [os.path.join(bin_dir, "dask"), name]
    legacy = os.path.join(bin_dir, "dask-" + name)
    if os.path.exists(legacy):
        return [legacy]
    pytest.skip("no dask scheduler command beside " + sys.executable)


def test_scheduler_and_two_worker_processes(serial):
    with tempfile.TemporaryDirectory() as tmp:
        info = os.path.join(tmp, "scheduler.json")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=tmp)
        processes = [subprocess.Popen(
            _dask_command("scheduler") + ["--host", "127.0.0.1", "--port", "0",
                                          "--no-dashboard", "--scheduler-file", info], **quiet)]
        try:
            deadline = time.monotonic() + 60
            address = None
            while address is None:
                assert processes[0].poll() is None, "the scheduler stopped"
                assert time.monotonic() < deadline, "the scheduler did not start"
                try:
                    with open(info) as f:
                        address = json.load(f)["address"]
                except (FileNotFoundError, json.JSONDecodeError, KeyError):
                    time.sleep(0.1)  # not there yet, or still being written
            processes.append(subprocess.Popen(
                _dask_command("worker") + [address, "--nworkers", "2", "--nthreads", "1",
                                           "--host", "127.0.0.1", "--no-dashboard",
                                           "--local-directory", tmp], **quiet))
            from distributed import Client
            with Client(address, timeout=60) as client:
                client.wait_for_workers(2, timeout=60)
                assert len(client.scheduler_info()["workers"]) == 2
                on_workers = sweep.coverage(RADIALS, client=client, **SETTINGS)
                # the address alone reaches the same cluster
                by_address = sweep.coverage(RADIALS, client=address, **SETTINGS)
            assert on_workers.identical(serial) and by_address.identical(serial)
        finally:
            for p in reversed(processes):
                p.terminate()
            for p in reversed(processes):
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# A sweep at the top level of a script, without a __main__ guard: the worker
# processes must not run the script again (each would start its own cluster).
UNGUARDED = """\
from radioprop import sweep
sea = [[0, 5000], [0, 0], [4, 4], [70, 70], [0, 0]]
cov = sweep.coverage([sea, sea], f=300, ht=20, pol=1, levh=[20, 1000], levm=[330, 448],
                     xmax=3000, zmax=100, nr=16, nc=11, workers=2)
print("loss", cov.loss.shape)
"""


@pytest.mark.parametrize("how", ["file", "stdin", "-c"])
def test_a_sweep_from_a_plain_script_ends(how, tmp_path):
    script = tmp_path / "unguarded.py"
    script.write_text(UNGUARDED)
    command = {"file": [sys.executable, str(script)], "stdin": [sys.executable],
               "-c": [sys.executable, "-c", UNGUARDED]}[how]
    ran = subprocess.run(command, input=UNGUARDED if how == "stdin" else None,
                         capture_output=True, text=True, timeout=60, cwd=tmp_path)
    assert ran.returncode == 0, ran.stderr[-2000:]
    assert ran.stdout.count("loss (2, 16, 11)") == 1
    assert "bootstrapping" not in ran.stderr and "Nanny failed" not in ran.stderr
    assert "8787" not in ran.stderr  # no fixed port to find taken


def test_a_sweep_inside_a_starting_worker_stops_at_once(monkeypatch):
    # What a worker would meet if it ran the caller's script again.
    import __main__
    monkeypatch.setattr(__main__, "__name__", "__mp_main__")
    with pytest.raises(RuntimeError, match='if __name__ == "__main__"'):
        sweep.coverage(RADIALS, **SETTINGS)


# Ctrl-C while the LocalCluster starts: a hook on the cluster's worker start
# sends SIGINT once the workers are up, while the constructor still waits,
# then (with two presses) a second one and a start that hangs.
START_INTERRUPTED = """\
import asyncio, os, signal, sys, time
import psutil
from distributed.deploy.spec import SpecCluster
from radioprop import sweep

presses = int(sys.argv[1])
original = SpecCluster._correct_state_internal

async def start_then_ctrl_c(self):
    await original(self)
    if getattr(self, "pressed", False):
        return  # the close corrects the state too
    self.pressed = True
    global first_press
    first_press = time.monotonic()
    for _ in range(presses):
        os.kill(os.getpid(), signal.SIGINT)
        await asyncio.sleep(1.0)
    await asyncio.sleep(60 if presses > 1 else 1)

SpecCluster._correct_state_internal = start_then_ctrl_c
sea = [[0, 5000], [0, 0], [4, 4], [70, 70], [0, 0]]
first_press = None
try:
    sweep.coverage([sea, sea], f=300, ht=20, pol=1, levh=[20, 1000], levm=[330, 448],
                   xmax=3000, zmax=100, nr=16, nc=11, workers=2)
    print("finished")
except KeyboardInterrupt:
    print(f"interrupted {time.monotonic() - first_press:.1f} s after the first Ctrl-C")
    deadline = time.monotonic() + 10
    def workers():
        return [p for p in psutil.Process().children(recursive=True)
                if "--multiprocessing-fork" in " ".join(p.cmdline())]
    while workers() and time.monotonic() < deadline:
        time.sleep(0.1)
    print("workers", len(workers()))
    print("clusters open", sum(str(c.status) != "Status.closed" for c in SpecCluster._instances))
"""


def test_ctrl_c_while_the_cluster_starts_closes_it_and_a_second_one_gets_out(tmp_path):
    script = tmp_path / "start_interrupted.py"
    script.write_text(START_INTERRUPTED)
    package = os.path.dirname(os.path.dirname(os.path.abspath(sweep.__file__)))
    run = dict(capture_output=True, text=True, timeout=120, cwd=tmp_path,
               env={**os.environ, "PYTHONPATH": package})
    once = subprocess.run([sys.executable, str(script), "1"], **run)
    assert "interrupted" in once.stdout, once.stdout + once.stderr[-2000:]
    # The sweep stops with its cluster closed, not left to the exit hook.
    assert "workers 0" in once.stdout and "clusters open 0" in once.stdout, once.stdout
    # A second Ctrl-C leaves a start that hangs (60 s) at once.
    twice = subprocess.run([sys.executable, str(script), "2"], **run)
    assert "interrupted" in twice.stdout, twice.stdout + twice.stderr[-2000:]
    assert float(twice.stdout.split("interrupted ")[1].split()[0]) < 40, twice.stdout
