"""Copies, clones and save states: each goes on exactly as the original, and state bytes are
QOLT's own state files."""

import numpy as np
import pytest

import qolt
from conftest import run_headless


def run(session, actions):
    frames = []
    for a in actions:
        session.step_action(int(a))
        frames.append((session.screen(), session.numbers(), session.now))
    return frames


def same(fa, fb):
    return all(np.array_equal(a[0], b[0]) and np.array_equal(a[1], b[1]) and a[2] == b[2] for a, b in zip(fa, fb))


def test_a_restored_clone_goes_on_as_the_original():
    env = qolt.Env(obs_type="indexed", hash_trace=True)
    env.reset(seed=21)
    rng = np.random.default_rng(2)
    for a in rng.integers(0, 8, 150):
        env.step(a)
    # In the middle of a jump: a press still held down by the action layer.
    env.step(qolt.JUMP)
    saved = env.clone_state()
    later = rng.integers(0, 8, 300)
    first = [env.step(a) for a in later]
    hash_first = env.session.trace_hash
    env.restore_state(saved)
    second = [env.step(a) for a in later]
    assert env.session.trace_hash == hash_first
    for x, y in zip(first, second):
        assert np.array_equal(x[0], y[0]) and x[1:4] == y[1:4]
    # The clone is independent of the env it came from: restoring it twice gives the same run.
    env.restore_state(saved)
    assert np.array_equal(env.step(later[0])[0], first[0][0])


def test_a_copied_session_and_a_loaded_state_go_on_alike():
    s = qolt.Session(start_time_of_day_ns=3_600 * 10**9, hash_trace=True)
    run(s, np.random.default_rng(4).integers(0, 8, 200))
    copy = s.copy()
    loaded = qolt.Session.load(s.save())
    assert copy.trace_hash == s.trace_hash and copy.world_updates == s.world_updates
    assert loaded.now == s.now and loaded.world_updates == s.world_updates
    acts = np.random.default_rng(5).integers(0, 8, 300)
    a, b, c = run(s, acts), run(copy, acts), run(loaded, acts)
    assert same(a, b) and same(a, c)
    assert copy.trace_hash == s.trace_hash


def test_state_bytes_are_a_state_file_the_headless_runner_loads(qolt_binary, tmp_path):
    s = qolt.Session(record=True)
    run(s, [qolt.WALK_RIGHT] * 40 + [qolt.JUMP] * 3 + [qolt.STAND] * 30)
    state = tmp_path / "moment.qsave"
    state.write_bytes(s.save())
    want = s.state()
    script = tmp_path / "from_here.txt"
    # The events at the moment itself are in the state already: the state line comes a
    # nanosecond later, where nothing of the game has moved yet.
    t = s.now + 1
    script.write_text(f"{t // 10**9}.{t % 10**9:09d} state {tmp_path / 'after.json'}\n")
    run_headless(qolt_binary, script, "--load", state)
    import json
    got = json.loads((tmp_path / "after.json").read_text())
    for name, value in want.items():
        assert got[name] == value or float(got[name]) == value, name


@pytest.mark.parametrize("bad", [b"", b"not a state file", None])
def test_damaged_state_bytes_are_refused(bad):
    s = qolt.Session()
    good = s.save()
    if bad is None:
        bad = good[:-1] + bytes([good[-1] ^ 1])  # one bit flipped: the checksum fails
    with pytest.raises(qolt.QoltError, match="cannot load the state"):
        qolt.Session.load(bad)
