"""Input through the library: a window recording replays to the same picture, a session's own
recording replays headless to the same trace, and the actions' presses last long enough for
the game to see them."""

import numpy as np
import pytest

import qolt
from conftest import FIXTURES, headless_trace_hash, read_indexed_png, run_headless


def test_a_window_recording_replays_through_the_library_to_the_same_picture(qolt_binary, tmp_path):
    # A session played in the window under Xvfb with `qolt --record` (game A, walks, runs and
    # jumps); it ends without `end` (the window was closed from outside).
    recording = (FIXTURES / "window_recording.txt").read_text()
    lines = recording.splitlines()
    last = lines[-1].split()[0]
    shots = [(int(t.replace(".", "")), tmp_path / f"shot_{t}.png") for t in ("12.500000000", "17.000000000", last)]
    for t_ns, shot in shots:
        after = next((i for i, ln in enumerate(lines) if int(ln.split()[0].replace(".", "")) > t_ns), len(lines))
        lines.insert(after, f"{t_ns // 10**9}.{t_ns % 10**9:09d} screenshot {shot}")
    (tmp_path / "replay.txt").write_text("\n".join(lines) + "\n")
    run_headless(qolt_binary, tmp_path / "replay.txt")

    s = qolt.Session.from_script_machine(recording)
    before = -1
    for t_ns, shot in shots:
        # The script's input since the last picture up to this one, then the machine run on to it.
        part = [ln for ln in recording.splitlines() if before < int(ln.split()[0].replace(".", "")) <= t_ns]
        before = t_ns
        assert s.play_script("\n".join(part) + "\n") == qolt.STEP_DONE
        s.advance_to(t_ns)
        want = read_indexed_png(shot)
        assert want.shape == (200, 320)
        assert np.array_equal(s.screen(), want), f"the picture at {t_ns / 1e9} s"
    assert s["phase"] == 1 and s.world_updates > 100


def test_a_sessions_recording_replays_headless_to_the_same_trace(qolt_binary, tmp_path):
    env = qolt.Env(obs_type="state", game="B", hash_trace=True, record=True, frameskip=2)
    env.reset(seed=77)
    for a in np.random.default_rng(1).integers(0, 8, 500):
        if env.step(a)[2]:
            break
    s = env.session
    assert headless_trace_hash(qolt_binary, s.recording(), tmp_path) == s.trace_hash
    # The library's script player and a session from the same script agree too.
    again = qolt.Session.from_script_machine(s.recording(), hash_trace=True)
    assert again.play_script(s.recording()) == qolt.STEP_DONE
    assert again.trace_hash == s.trace_hash and np.array_equal(again.screen(), s.screen())


def jumped(session, steps=40):
    """Whether the figure left the floor within `steps` world updates of standing."""
    for _ in range(steps):
        session.step_action(qolt.STAND)
        if session["player_y"] < 153:
            return True
    return False


def test_a_jump_of_a_single_step_is_seen_and_a_bare_press_as_short_often_is_not():
    # The game sees button B only when it is down at a clock tick (every 55 ms), and reads and
    # drops the latch twice in a player frame before the read that jumps: a press for one world
    # update (about 8 ms) is mostly missed, so the action keeps it down for six ticks.
    # Play starts in step with the clock (the title waits for its ticks): the presses are
    # spread over the ticks' phases by the number of updates stood first.
    waits = range(20, 44)
    seen_by_action, seen_bare = 0, 0
    for wait in waits:
        s = qolt.Session()
        s.step_action(qolt.STAND, wait)
        s.step_action(qolt.JUMP)
        seen_by_action += jumped(s)
        bare = qolt.Session()
        bare.step_action(qolt.STAND, wait)
        bare.set_input(75, 75, qolt.JUMP_BUTTON)
        bare.step(1)
        bare.set_input(75, 75, 0)
        seen_bare += jumped(bare)
    assert seen_by_action == len(waits)
    assert seen_bare < len(waits) // 2


def test_a_kept_press_is_let_go_at_its_least_length_within_a_step():
    s = qolt.Session(record=True)
    pressed = s.now
    s.step_action(qolt.JUMP)
    s.step_action(qolt.STAND, 200)
    lines = [ln.split() for ln in s.recording().splitlines()]
    ups = [int(t.replace(".", "")) for t, *rest in lines if rest == ["button", "b", "up"]]
    downs = [int(t.replace(".", "")) for t, *rest in lines if rest == ["button", "b", "down"]]
    assert downs == [pressed]
    # Up at exactly 330 ms after the press, not at a step's edge; the first up is the initial one.
    assert ups[-1] == pressed + 330_000_000


@pytest.mark.parametrize("action,x,buttons", [(qolt.STAND, 75, 0), (qolt.WALK_LEFT, 10, 0), (qolt.WALK_RIGHT, 140, 0),
                                              (qolt.RUN_LEFT, 10, 1), (qolt.RUN_RIGHT, 140, 1), (qolt.JUMP, 75, 2),
                                              (qolt.JUMP_LEFT, 10, 2), (qolt.JUMP_RIGHT, 140, 2)])
def test_each_action_does_what_it_says_in_play(action, x, buttons):
    name, meaning, ax, ay, ab = qolt.actions()[action]
    assert (ax, ay, ab) == (x, 75, buttons) and meaning
    def moved_by(act):
        s = qolt.Session()
        s.step_action(qolt.WALK_RIGHT, 30)  # to the middle of the floor, clear of both edges
        s.step_action(qolt.STAND, 2)
        x0 = s["player_x"]
        s.step_action(act, 12)
        return s, s["player_x"] - x0

    s, moved = moved_by(action)
    expect_dir = -1 if "left" in name else 1 if "right" in name else 0
    assert np.sign(moved) == expect_dir, (name, moved)
    if name.startswith("run"):
        assert abs(moved) > abs(moved_by(action - 2)[1])
    if name.startswith("jump"):
        assert s["player_y"] < 153 or s["jump_step"] > 0
