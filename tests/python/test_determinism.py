"""The same seed and actions give the same game: observations, rewards and the trace hash, in
Env and in VectorEnv alike."""

import numpy as np
import pytest

import qolt


def play(env, seed, actions):
    obs, _ = env.reset(seed=seed)
    frames, rewards = [obs], []
    for a in actions:
        obs, r, term, trunc, _ = env.step(a)
        frames.append(obs)
        rewards.append(r)
        if term or trunc:
            break
    return frames, rewards


def action_list(seed, n=400):
    return np.random.default_rng(seed).integers(0, 8, n)


@pytest.mark.parametrize("obs_type", ["indexed", "state"])
def test_same_seed_same_actions_same_game(obs_type):
    acts = action_list(5)
    a = qolt.Env(obs_type=obs_type, hash_trace=True)
    b = qolt.Env(obs_type=obs_type, hash_trace=True)
    fa, ra = play(a, 11, acts)
    fb, rb = play(b, 11, acts)
    assert len(fa) == len(fb)
    assert all(np.array_equal(x, y) for x, y in zip(fa, fb))
    assert ra == rb
    assert a.session.trace_hash == b.session.trace_hash != 0
    # Another seed is another game: another start time, another trace.
    c = qolt.Env(obs_type=obs_type, hash_trace=True)
    play(c, 12, acts)
    assert c.start_time_of_day_ns != a.start_time_of_day_ns
    assert c.session.trace_hash != a.session.trace_hash


def test_seed_holds_across_resets():
    # A seeded env's later resets (without a seed) are the same sequence of games every time.
    def starts(env):
        env.reset(seed=3)
        out = [env.start_time_of_day_ns]
        for _ in range(3):
            env.reset()
            out.append(env.start_time_of_day_ns)
        return out

    assert starts(qolt.Env(obs_type="state")) == starts(qolt.Env(obs_type="state"))
    assert len(set(starts(qolt.Env(obs_type="state")))) == 4


def test_vector_env_steps_as_plain_envs_do():
    n, steps = 3, 300
    rng = np.random.default_rng(8)
    acts = rng.integers(0, 8, (steps, n))
    vec = qolt.VectorEnv(n, obs_type="indexed", frameskip=2, threads=3, hash_trace=True)
    vobs, _ = vec.reset(seed=40)
    plain = [qolt.Env(obs_type="indexed", frameskip=2, hash_trace=True) for _ in range(n)]
    pobs = [e.reset(seed=40 + i)[0] for i, e in enumerate(plain)]
    assert all(np.array_equal(vobs[i], pobs[i]) for i in range(n))
    for t in range(steps):
        vobs, vr, vterm, vtrunc, _ = vec.step(acts[t])
        for i, e in enumerate(plain):
            o, r, term, trunc, _ = e.step(acts[t, i])
            assert np.array_equal(vobs[i], o), (t, i)
            assert vr[i] == r and vterm[i] == term and vtrunc[i] == trunc
            if term or trunc:
                pytest.fail("the episodes are meant to last the whole test")
    assert [vec.envs[i].session.trace_hash for i in range(n)] == [e.session.trace_hash for e in plain]
    vec.close()


def test_vector_env_resets_an_ended_episode_and_keeps_its_last_frame():
    vec = qolt.VectorEnv(2, obs_type="state", max_episode_steps=5)
    vec.reset(seed=1)
    for _ in range(4):
        _, _, _, trunc, info = vec.step([0, 0])
        assert not trunc.any() and "final_observation" not in info
    obs, _, term, trunc, info = vec.step([0, 0])
    assert trunc.all() and not term.any()
    assert info["_final_observation"].all()
    updates = qolt.number_fields().index("phase_ticks")
    # The new episodes start afresh; the final frames are the old episodes' last.
    assert (obs[:, updates] == 0).all()
    assert all(f[updates] > 0 for f in info["final_observation"])
    vec.close()
