"""The task machinery of the sweeps and the checks and records every
Dataset shares: where the tasks run, how their errors are named, how a list
of values is read, and the provenance attributes."""

from __future__ import annotations

import contextlib
import math
import sys
from collections.abc import Iterator, Mapping, Sequence
from typing import TYPE_CHECKING, Any, Callable, NamedTuple, Optional, TypeVar, Union

import numpy as np
import numpy.typing as npt

from ._version import __version__

if TYPE_CHECKING:
    from distributed import Client

# Sweeps with more tasks than this show a progress bar on a terminal.
PROGRESS_TASKS = 50
CONVENTIONS = "CF-1.8"
# Decibels as UDUNITS writes them: a power ratio, and a field strength
# (20 lg) above 1 uV/m. dBW is UDUNITS' own.
DB = "0.1 lg(re 1)"
DB_UV_M = "0.05 lg(re 1e-6 V/m)"

T = TypeVar("T")
ClientLike = Union[None, str, "Client"]
Values = Union[float, int, Sequence[float], npt.NDArray[Any]]


GUARD_MESSAGE = (
    "a sweep was started while a worker process was starting: the script ran again in the "
    "worker. Put the sweep under  if __name__ == \"__main__\":  or pass client=\"serial\"")


@contextlib.contextmanager
def _workers_without_main() -> Iterator[None]:
    """Worker processes are spawned: each would run the caller's __main__
    (the script, stdin's '<stdin>', the module of -m) again before it serves,
    and a sweep at the script's top level would start a cluster inside every
    worker. The tasks are the package's own functions and need nothing of
    __main__, so the workers start without it."""
    main = sys.modules.get("__main__")
    if main is None:
        yield
        return
    saved = {k: main.__dict__[k] for k in ("__file__", "__spec__") if k in main.__dict__}
    main.__dict__.pop("__file__", None)
    main.__dict__["__spec__"] = None
    try:
        yield
    finally:
        main.__dict__.pop("__spec__", None)
        main.__dict__.update(saved)


def _inside_a_starting_worker() -> bool:
    """The caller's script is being run again by a spawned process."""
    return getattr(sys.modules.get("__main__"), "__name__", None) == "__mp_main__"


@contextlib.contextmanager
def _interrupt_held() -> Iterator[list[int]]:
    """Ctrl-C held while a cluster and its client start. A KeyboardInterrupt
    raised inside their constructors leaves a half-started cluster that no
    one holds, closed only at exit after a wait. The first Ctrl-C is counted
    in the list yielded, for the caller to close what started and raise; a
    second one raises at once, to leave a start that hangs. Only where Ctrl-C
    raises KeyboardInterrupt as Python's own handler does, in the main thread."""
    import signal
    import threading
    if (threading.current_thread() is not threading.main_thread()
            or signal.getsignal(signal.SIGINT) is not signal.default_int_handler):
        yield []
        return
    count: list[int] = []

    def hold(signum: int, frame: Any) -> None:
        if count:
            raise KeyboardInterrupt
        count.append(signum)

    previous = signal.signal(signal.SIGINT, hold)
    try:
        yield count
    finally:
        signal.signal(signal.SIGINT, previous)


@contextlib.contextmanager
def _open_client(client: ClientLike, workers: Optional[int]) -> Iterator[Any]:
    """The Dask client a sweep runs on, or None for the serial loop (distributed
    has no type information: Any)."""
    if isinstance(client, str) and client == "serial":
        yield None
        return
    from distributed import Client, LocalCluster

    if client is None:
        if _inside_a_starting_worker():
            raise RuntimeError(GUARD_MESSAGE)
        n = default_workers() if workers is None else int(workers)
        if n < 1:
            raise ValueError("workers must be at least 1")
        with _workers_without_main(), _interrupt_held() as interrupted:
            # No dashboard; the scheduler's own HTTP server (health, metrics)
            # on a free port, not on 8787, which another cluster may hold.
            cluster = LocalCluster(n_workers=n, threads_per_worker=1,  # type: ignore[no-untyped-call]
                                   processes=True, dashboard_address=None,
                                   scheduler_kwargs={"dashboard_address": ":0"})
            try:
                c = Client(cluster)  # type: ignore[no-untyped-call]
            except BaseException:
                cluster.close()  # type: ignore[no-untyped-call]
                raise
        with cluster, c:
            if interrupted:
                raise KeyboardInterrupt
            yield c
    elif isinstance(client, str):
        with Client(client) as c:  # type: ignore[no-untyped-call]
            yield c
    elif isinstance(client, Client):
        yield client
    else:
        raise TypeError("client must be None, 'serial', a scheduler address or a "
                        "distributed.Client")


def _in_a_notebook() -> bool:
    shell = getattr(sys.modules.get("IPython"), "get_ipython", lambda: None)()
    return type(shell).__name__ == "ZMQInteractiveShell"


def _show_progress(progress: Optional[bool], tasks: int) -> bool:
    """A progress bar where one can be seen: a notebook's widget, or a
    terminal's line drawn with carriage returns (never into a log or a
    pipe)."""
    if not (_in_a_notebook() or sys.stderr.isatty()):
        return False
    return progress if progress is not None else tasks > PROGRESS_TASKS


class Failed(NamedTuple):
    """A task that failed, kept in place of its result."""
    label: str
    message: str


# The errors of one task's inputs or of its run: the checks before a sweep and
# the tasks themselves treat them alike (a failed cell under errors='nan').
TASK_ERRORS = (ValueError, TypeError, MemoryError, RuntimeError)


def _labelled(label: str, task: Callable[..., T], *arguments: Any, keep: bool = False) -> Any:
    """task(*arguments), its input errors prefixed with the task they come
    from; with keep, such an error is returned as a Failed."""
    try:
        return task(*arguments)
    except TASK_ERRORS as e:
        if keep:
            return Failed(label, f"{label}: {e}")
        try:
            named = type(e)(f"{label}: {e}")
        except Exception:  # an exception class that takes other arguments
            raise e from None
        raise named from e


def default_workers() -> int:
    """RADIOPROP_THREADS when set (checked as the cores check it), else every core."""
    from . import _radioprop
    return int(_radioprop._default_threads())


@contextlib.contextmanager
def _quiet_on_interrupt() -> Iterator[None]:
    """Ctrl-C during a sweep: the cluster is closed without the reports of
    every task and connection it cuts short."""
    try:
        yield
    except KeyboardInterrupt:
        import logging
        for name in ("distributed", "asyncio", "tornado"):
            logging.getLogger(name).setLevel(logging.CRITICAL)
        raise


def _run(task: Callable[..., T], labels: Sequence[str], arguments: Sequence[tuple[Any, ...]],
         client: ClientLike, workers: Optional[int], progress: Optional[bool],
         keep: bool = False) -> list[Any]:
    """task(*a) for every a in arguments, in order: on the cluster or serially.
    With keep, a task that fails gives a Failed in its place."""
    with _quiet_on_interrupt(), _open_client(client, workers) as c:
        if c is None:
            return [_labelled(n, task, *a, keep=keep) for n, a in zip(labels, arguments)]
        futures = [c.submit(_labelled, n, task, *a, keep=keep, pure=False)
                   for n, a in zip(labels, arguments)]
        try:
            if _show_progress(progress, len(futures)):
                from distributed import as_completed
                from tqdm.auto import tqdm
                with tqdm(total=len(futures), unit="task") as bar:
                    for _ in as_completed(futures):  # type: ignore[no-untyped-call]
                        bar.update(1)
            gathered: list[Any] = c.gather(futures)
            return gathered
        finally:
            c.cancel(futures)


def failed_labels(results: Sequence[Any]) -> list[str]:
    """The messages of the tasks that failed, in task order."""
    return [r.message for r in results if isinstance(r, Failed)]


def check_errors(errors: str) -> bool:
    """errors='raise' or 'nan': whether failed tasks are kept."""
    if errors not in ("raise", "nan"):
        raise ValueError(f"errors must be 'raise' or 'nan', not {errors!r}")
    return errors == "nan"


# ---- checks shared by the sweeps ----------------------------------------

def _values(values: Any, name: str) -> list[float]:
    """A number or a sequence of numbers as a list; a name in every error."""
    a = np.asarray(values, dtype=object)
    if a.ndim > 1:
        raise ValueError(f"{name} must be a number or a sequence of numbers, not an array "
                         f"of shape {a.shape}")
    out = []
    for v in a.reshape(-1):
        try:
            out.append(float(v))
        except (TypeError, ValueError):
            raise ValueError(f"{name} must hold numbers, not {v!r}") from None
    if not out:
        raise ValueError(f"{name} must not be empty")
    return out


def _finite(values: list[float], name: str, unit: str, low: float = -math.inf,
            high: float = math.inf, above: Optional[float] = None) -> None:
    for v in values:
        if not math.isfinite(v) or v < low or v > high or (above is not None and v <= above):
            limits = []
            if above is not None:
                limits.append(f"above {above:g}")
            if low > -math.inf:
                limits.append(f"at least {low:g}")
            if high < math.inf:
                limits.append(f"at most {high:g}")
            where = " " + " and ".join(limits) if limits else ""
            raise ValueError(f"{name} must be finite{where} ({unit}), not {v:g}")


def _one(value: Any, name: str) -> float:
    values = _values(value, name)
    if len(values) != 1:
        raise ValueError(f"{name} must be a single number, not {len(values)} values")
    return values[0]


def _is_ends(p: Any) -> bool:
    """p is one path by its two ends, ((lat, lon), (lat, lon))."""
    try:
        return np.asarray(p, dtype=np.float64).shape == (2, 2)
    except (TypeError, ValueError):
        return False


def _whole(values: list[float], name: str, low: int, high: int) -> list[int]:
    for v in values:
        if not (v == math.floor(v) and low <= v <= high):
            raise ValueError(f"{name} must be whole numbers from {low} to {high}, not {v:g}")
    return [int(v) for v in values]


def _record(value: Any) -> Any:
    """An input as a netCDF attribute: a number, a string or a 1-D array."""
    if value is None:
        return "default"
    if isinstance(value, (bool, np.bool_)):
        return int(value)
    if isinstance(value, (int, np.integer)):
        return int(value)
    if isinstance(value, (float, np.floating)):
        return float(value)
    if isinstance(value, str):
        return value
    try:
        a = np.asarray(value, dtype=np.float64)
    except (TypeError, ValueError):
        return str(value)
    return a.reshape(-1) if a.ndim else float(a)


def provenance(function: str, inputs: Mapping[str, Any], *, title: Optional[str] = None,
               references: Optional[str] = None,
               failed: Sequence[str] = ()) -> dict[str, Any]:
    """The attributes every Dataset of the package carries: the CF conventions,
    the version and call that made it, and each input under input_<name>,
    its Python parameter's name (None, not given: "default"); the messages
    of failed tasks, where any were kept as NaN, under failed."""
    attrs: dict[str, Any] = {"Conventions": CONVENTIONS}
    if title is not None:
        attrs["title"] = title
    attrs.update({
        "source": f"radioprop {__version__}",
        "radioprop_version": __version__,
        # No time stamp: the same inputs give identical Datasets.
        "history": f"radioprop.{function} (radioprop {__version__})",
    })
    if references is not None:
        attrs["references"] = references
    for name, value in inputs.items():
        attrs[f"input_{name}"] = _record(value)
    if failed:
        attrs["failed"] = list(failed)
    return attrs
