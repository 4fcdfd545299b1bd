"""Many sessions on a dask cluster: scripts, recordings, or rollouts of a policy.

Without a scheduler address a local cluster starts on 127.0.0.1 (one process per worker, one
thread each) and stops again afterwards; with one, the work goes to the workers there, which
need only the library and this package. Every result carries the trace hash of its run (FNV-1a
of the trace lines `qolt --headless --trace` writes), so that a result from any machine can be
checked against a rerun, and a rollout carries its recording to rerun it headless.

    from qolt import batch
    results = batch.run_scripts([open("a.txt").read(), open("b.txt").read()])
    results = batch.run_rollouts(my_policy, seeds=range(100), steps=2000)
"""

import contextlib
from dataclasses import dataclass, field

from . import _lib
from .env import Env
from .session import Session


@dataclass
class Result:
    """One session's run."""

    trace_hash: int
    world_updates: int
    now_ns: int
    status: int
    score: float
    lives: float
    total_reward: float = 0.0
    steps: int = 0
    seed: object = None
    recording: str = ""
    state: dict = field(default_factory=dict)


def _result(session, status, **extra):
    return Result(session.trace_hash, session.world_updates, session.now, status, session["score_1"],
                  session["lives"], **extra)


def play_script(script):
    """Runs one script (a recording, or any headless script's input) from start-up as
    `qolt --headless --script` does; a Result."""
    with Session.from_script_machine(script, hash_trace=True) as s:
        status = s.play_script(script)
        return _result(s, status)


def rollout(policy, seed, game="A", steps=1000, obs_type="state", frameskip=1, record=True):
    """One episode of `policy(obs) -> action` from reset(seed), for at most `steps` steps; the
    Result holds its recording (a script that replays it headless) when `record`."""
    env = Env(game, obs_type, frameskip, max_episode_steps=steps, hash_trace=True, record=record)
    try:
        obs, _ = env.reset(seed=seed)
        total, n, status = 0.0, 0, _lib.STEP_DONE
        for n in range(1, steps + 1):
            obs, reward, terminated, truncated, info = env.step(policy(obs))
            total += reward
            status = info["status"]
            if terminated or truncated:
                break
        s = env.session
        return _result(s, status, total_reward=total, steps=n, seed=seed,
                       recording=s.recording() if record else "")
    finally:
        env.close()


def _rollout_of_seed(seed, policy, **kwargs):
    return rollout(policy, seed, **kwargs)


@contextlib.contextmanager
def client(address=None, n_workers=None):
    """A dask client: of the scheduler at `address`, or of a local cluster of `n_workers`
    processes (default: one per core) on 127.0.0.1, closed again on leaving."""
    from distributed import Client, LocalCluster

    if address is not None:
        with Client(address) as c:
            yield c
        return
    with LocalCluster(n_workers=n_workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as c:
        yield c


def _map(fn, items, address, n_workers, dask_client, **kwargs):
    items = list(items)
    if dask_client is not None:
        return dask_client.gather(dask_client.map(fn, items, pure=False, **kwargs))
    with client(address, n_workers) as c:
        return c.gather(c.map(fn, items, pure=False, **kwargs))


def run_scripts(scripts, address=None, n_workers=None, dask_client=None):
    """Runs every script (text) on the cluster; the Results in the scripts' order."""
    return _map(play_script, scripts, address, n_workers, dask_client)


def run_rollouts(policy, seeds, game="A", steps=1000, obs_type="state", frameskip=1, record=True, address=None,
                 n_workers=None, dask_client=None):
    """Rolls out a picklable `policy(obs) -> action` once per seed on the cluster; the Results
    in the seeds' order."""
    return _map(_rollout_of_seed, seeds, address, n_workers, dask_client, policy=policy, game=game, steps=steps,
                obs_type=obs_type, frameskip=frameskip, record=record)
