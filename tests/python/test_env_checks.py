"""What Gymnasium's environment checker looks at, as tests (gymnasium itself is not installed
here): observations inside their space, reset with a seed reproducible, the types step returns,
the spaces and render."""

import numpy as np
import pytest

import qolt


@pytest.mark.parametrize("obs_type,shape,dtype", [("indexed", (200, 320), np.uint8), ("rgb", (200, 320, 3), np.uint8),
                                                  ("state", (43,), np.float32)])
def test_observations_lie_in_their_space_and_steps_return_the_right_types(obs_type, shape, dtype):
    env = qolt.Env(obs_type=obs_type, render_mode="rgb_array", frameskip=3)
    space = env.observation_space
    assert space.shape == shape and space.dtype == dtype
    obs, info = env.reset(seed=0)
    assert isinstance(info, dict)
    assert isinstance(obs, np.ndarray) and obs in space
    env.action_space.seed(1)
    for _ in range(60):
        obs, reward, terminated, truncated, info = env.step(env.action_space.sample())
        assert obs in space
        assert isinstance(reward, float) and np.isfinite(reward)
        assert isinstance(terminated, bool) and isinstance(truncated, bool)
        assert isinstance(info, dict) and info["lives"] >= -1
    frame = env.render()
    assert frame.shape == (200, 320, 3) and frame.dtype == np.uint8
    if obs_type == "rgb":
        assert np.array_equal(frame, obs)
    env.close()


def test_reset_with_a_seed_is_reproducible_and_the_observation_is_a_fresh_array():
    env = qolt.Env(obs_type="indexed", noop_max=30)
    o1, _ = env.reset(seed=123)
    s1 = env.start_time_of_day_ns
    o1_step = env.step(qolt.WALK_LEFT)[0]
    o2, _ = env.reset(seed=123)
    assert env.start_time_of_day_ns == s1
    assert np.array_equal(o1, o2)
    assert np.array_equal(env.step(qolt.WALK_LEFT)[0], o1_step)
    # Observations handed out are the caller's: a step does not write over an earlier one.
    before = o2.copy()
    env.step(qolt.WALK_RIGHT)
    assert np.array_equal(o2, before)


def test_the_action_space_is_the_action_table():
    env = qolt.Env()
    assert env.action_space.n == 8 == len(qolt.actions())
    assert env.get_action_meanings() == ["stand", "walk_left", "walk_right", "run_left", "run_right", "jump",
                                         "jump_left", "jump_right"]
    for bad in (-1, 8, 2.5, "x"):
        assert bad not in env.action_space
    env.reset(seed=0)
    with pytest.raises(ValueError):
        env.step(8)


def test_the_fallback_spaces_behave_as_gymnasiums():
    from qolt.spaces import Box, Discrete

    d = Discrete(8, seed=3)
    assert all(d.sample() in d for _ in range(100))
    assert {d.sample() for _ in range(400)} == set(range(8))
    assert np.int64(7) in d and 8 not in d and 1.0 not in d
    b = Box(0, 255, (2, 3), np.uint8, seed=1)
    x = b.sample()
    assert x in b and x.dtype == np.uint8
    assert np.zeros((2, 3), np.float64) not in b  # float arrays do not cast safely to uint8
    assert np.zeros((3, 2), np.uint8) not in b


@pytest.mark.parametrize("kwargs", [dict(game="C"), dict(obs_type="pixels"), dict(frameskip=0),
                                    dict(repeat_action_probability=1.5), dict(noop_max=-1), dict(render_mode="human")])
def test_bad_settings_are_refused(kwargs):
    with pytest.raises(ValueError):
        qolt.Env(**kwargs)


def test_sticky_actions_come_from_the_envs_own_seeded_generator():
    def run(seed):
        env = qolt.Env(obs_type="state", repeat_action_probability=0.5, frameskip=4)
        env.reset(seed=seed)
        return [tuple(env.step(a)[0]) for a in [2] * 20 + [1] * 20]

    assert run(9) == run(9)
    # With stickiness the walk to the left starts late: the figure's path differs from a
    # non-sticky env's.
    plain = qolt.Env(obs_type="state", frameskip=4)
    plain.reset(seed=9)
    assert [tuple(plain.step(a)[0]) for a in [2] * 20 + [1] * 20] != run(9)


def test_an_episode_terminates_when_the_last_life_is_lost():
    # Standing still, the figure is caught three times; the step that loses the last life is
    # the last, and every step before it had lives to spare.
    env = qolt.Env(obs_type="state", frameskip=4)
    env.reset(seed=2)
    lives_seen = []
    for _ in range(20000):
        _, _, terminated, truncated, info = env.step(qolt.STAND)
        lives_seen.append(info["lives"])
        if terminated or truncated:
            break
    assert terminated and not truncated
    assert lives_seen[-1] == -1 and min(lives_seen[:-1]) == 0
    assert sorted(set(lives_seen), reverse=True) == [2, 1, 0, -1]
