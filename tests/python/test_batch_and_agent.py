"""Many sessions on a local dask cluster give the same trace hashes as the same sessions run
headless; the example agent scores more than random play."""

import concurrent.futures
import time

import numpy as np

import qolt
from conftest import headless_trace_hash


def random_script(seed):
    """A headless script of 10 to 20 virtual seconds: game A or B from the menu, then the stick
    and the buttons at random instants (to the nanosecond)."""
    rng = np.random.default_rng(seed)
    lines = [f"0 machine {int(rng.integers(24)):02d}:{int(rng.integers(60)):02d}:00.{int(rng.integers(10**9)):09d} 1",
             "0 joystick 75 75"]
    if rng.integers(2):
        lines.append("0 key 2")
    lines.append("0 key space")
    t = 9.8
    end = float(rng.uniform(10, 20))
    while t < end:
        t += float(rng.exponential(0.3))
        what = rng.integers(3)
        if what == 0:
            lines.append(f"{t:.9f} joystick {int(rng.choice([10, 75, 140]))} 75")
        else:
            lines.append(f"{t:.9f} button {'ab'[what - 1]} {'down' if rng.integers(2) else 'up'}")
    lines.append(f"{t:.9f} end")
    return "\n".join(lines) + "\n"


def test_a_local_cluster_of_four_workers_runs_200_sessions_as_the_headless_runner_does(qolt_binary, tmp_path):
    from qolt import batch

    scripts = [random_script(seed) for seed in range(200)]
    started = time.perf_counter()
    with batch.client(n_workers=4) as c:
        assert len(c.scheduler_info()["workers"]) == 4
        assert all(addr.startswith("tcp://127.0.0.1:") for addr in c.scheduler_info()["workers"])
        results = batch.run_scripts(scripts, dask_client=c)
        # Rollouts of a picklable policy: each carries its recording, which replays headless.
        from cem_agent import LinearPolicy

        policy = LinearPolicy(np.random.default_rng(0).standard_normal(8 * 43 + 8))
        rollouts = batch.run_rollouts(policy, seeds=range(8), steps=300, dask_client=c)
    cluster_seconds = time.perf_counter() - started
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        headless = list(pool.map(lambda i: headless_trace_hash(qolt_binary, scripts[i], tmp_path, f"s{i}"),
                                 range(len(scripts))))
        rerun = list(pool.map(lambda r: headless_trace_hash(qolt_binary, r.recording, tmp_path, f"r{r.seed}"),
                              rollouts))
    assert [r.trace_hash for r in results] == headless
    assert len(set(headless)) == len(headless)  # 200 different games
    assert [r.trace_hash for r in rollouts] == rerun
    # The same rollouts in this process agree with the workers'.
    here = batch.rollout(policy, 3, steps=300)
    assert (here.trace_hash, here.total_reward) == (rollouts[3].trace_hash, rollouts[3].total_reward)
    updates = sum(r.world_updates for r in results)
    print(f"\n200 scripts on 4 local workers: {updates} world updates, {cluster_seconds:.1f} s with the cluster's start")


def test_the_example_agent_scores_more_than_random_play():
    import cem_agent

    seed, steps, frameskip = 0, 600, 4
    weights, best = cem_agent.train(seed, steps=steps, frameskip=frameskip)
    agent = cem_agent.episode_score(cem_agent.LinearPolicy(weights), seed, steps, frameskip)
    baseline = cem_agent.random_score(seed, steps, frameskip, episodes=8)
    assert agent > baseline, (agent, baseline)
    assert best[-1] >= best[0]
