"""qolt.Env: the game as a Gymnasium-style environment."""

import ctypes

import numpy as np

from . import _lib
from ._lib import QoltError
from .session import DAY_NS, Session, number_fields
from .spaces import HAVE_GYMNASIUM, Box, Discrete, EnvBase


def _actions():
    lib = _lib.lib()
    out = []
    for i in range(_ACTION_COUNT):
        x, y, b = ctypes.c_int(), ctypes.c_int(), ctypes.c_uint()
        lib.qolt_action_input(i, ctypes.byref(x), ctypes.byref(y), ctypes.byref(b))
        out.append((lib.qolt_action_name(i).decode(), lib.qolt_action_meaning(i).decode(), x.value, y.value, b.value))
    return tuple(out)


_ACTION_COUNT = 8
_ACTION_TABLE = None


def actions():
    """The actions of play as (name, meaning, stick x, stick y, buttons), by number."""
    global _ACTION_TABLE
    if _ACTION_TABLE is None:
        _ACTION_TABLE = _actions()
    return _ACTION_TABLE


OBS_TYPES = {"indexed": _lib.OBS_INDEXED, "rgb": _lib.OBS_RGB, "state": _lib.OBS_NUMBERS}


def observation_space_for(obs_type):
    if obs_type == "indexed":
        return Box(0, 255, (_lib.HEIGHT, _lib.WIDTH), np.uint8)
    if obs_type == "rgb":
        return Box(0, 255, (_lib.HEIGHT, _lib.WIDTH, 3), np.uint8)
    if obs_type == "state":
        return Box(-np.inf, np.inf, (len(number_fields()),), np.float32)
    raise ValueError(f"obs_type must be one of {sorted(OBS_TYPES)}, not {obs_type!r}")


def start_time_for(rng):
    """The machine's time of day at start-up, drawn from the env's generator: every seed is
    another game, and the same seed the same one."""
    return int(rng.integers(0, DAY_NS))


class EpisodeState:
    """What clone_state() returns: the session copied and the episode's counters."""

    __slots__ = ("session", "score", "steps", "last_action")

    def __init__(self, session, score, steps, last_action):
        self.session, self.score, self.steps, self.last_action = session, score, steps, last_action


class Env(EnvBase):
    """The game in play as an environment.

    Env(game="A", obs_type="indexed", frameskip=1, repeat_action_probability=0.0, noop_max=0,
        max_episode_steps=100_000, render_mode=None, speed=1.0, hash_trace=False, record=False)

    A step holds one action for `frameskip` world updates. Reward is the score gained; the
    episode terminates when the last life is lost and is truncated after max_episode_steps.
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 40}

    def __init__(self, game="A", obs_type="indexed", frameskip=1, repeat_action_probability=0.0, noop_max=0,
                 max_episode_steps=100_000, render_mode=None, speed=1.0, hash_trace=False, record=False):
        if game not in ("A", "B"):
            raise ValueError(f"game must be 'A' or 'B', not {game!r}")
        if int(frameskip) < 1:
            raise ValueError("frameskip must be 1 or more")
        if not 0.0 <= float(repeat_action_probability) <= 1.0:
            raise ValueError("repeat_action_probability must lie from 0 to 1")
        if int(noop_max) < 0:
            raise ValueError("noop_max must be 0 or more")
        if render_mode not in (None, "rgb_array"):
            raise ValueError("render_mode must be None or 'rgb_array'")
        self.game = game
        self.obs_type = obs_type
        self.observation_space = observation_space_for(obs_type)
        self.action_space = Discrete(_ACTION_COUNT)
        self.frameskip = int(frameskip)
        self.repeat_action_probability = float(repeat_action_probability)
        self.noop_max = int(noop_max)
        self.max_episode_steps = int(max_episode_steps)
        self.render_mode = render_mode
        self.speed = float(speed)
        self.hash_trace = bool(hash_trace)
        self.record = bool(record)
        self._lib = _lib.lib()
        self._obs_kind = OBS_TYPES[obs_type]
        self._obs_shape = self.observation_space.shape
        self._obs_dtype = self.observation_space.dtype
        self._obs_bytes = self._lib.qolt_obs_bytes(self._obs_kind)
        self._outcome = _lib.Outcome()
        self._outcome_p = ctypes.addressof(self._outcome)
        self._rng = np.random.default_rng()
        self._session = None
        self._score = 0.0
        self._steps = 0
        self._last_action = 0
        self.start_time_of_day_ns = None

    # --- Gymnasium's interface
    @property
    def np_random(self):
        return self._rng

    @np_random.setter
    def np_random(self, value):
        self._rng = value

    def reset(self, *, seed=None, options=None):
        """Starts a new game: the seed picks the machine's time of day (and the no-op start and
        the sticky actions' draws after it); without a seed the env's generator goes on."""
        if seed is not None:
            self._rng = np.random.default_rng(seed)
        start = (options or {}).get("start_time_of_day_ns")
        self.start_time_of_day_ns = int(start) if start is not None else start_time_for(self._rng)
        if self._session is not None:
            self._session.close()
        self._session = Session(self.game, "play", self.start_time_of_day_ns, self.speed, hash_trace=self.hash_trace,
                                record=self.record)
        self._last_action = 0
        noops = int(self._rng.integers(0, self.noop_max + 1)) if self.noop_max else 0
        for _ in range(noops):
            self._session.step_action(0, self.frameskip)
        self._steps = 0
        obs = self._new_obs()
        self._lib.qolt_observe(self._session.handle, self._obs_kind, obs.ctypes.data, self._obs_bytes, self._outcome_p)
        self._score = self._outcome.score
        return obs, self._info()

    def step(self, action):
        if self._session is None:
            raise QoltError("step() before reset()")
        a = int(action)
        if not 0 <= a < _ACTION_COUNT:
            raise ValueError(f"no such action: {action!r} (0..{_ACTION_COUNT - 1})")
        obs = np.empty(self._obs_shape, self._obs_dtype)
        h = self._session._h
        if self.repeat_action_probability == 0.0:
            status = self._lib.qolt_play(h, a, self.frameskip, self._obs_kind, obs.ctypes.data, self._obs_bytes,
                                         self._outcome_p)
            self._last_action = a
        else:
            status, self._last_action = self._sticky_steps(h, a, obs)
        o = self._outcome
        reward = o.score - self._score
        self._score = o.score
        self._steps += 1
        terminated, truncated = self._episode_end(status)
        return obs, reward, terminated, truncated, {"lives": o.lives, "world_updates": o.world_updates,
                                                    "score": o.score, "status": status}

    def _episode_end(self, status):
        """(terminated, truncated) after a step that ended with `status`: the game is over (or
        has left play: the program ended) or the step limit is reached."""
        if status < 0 or status == _lib.STEP_ERROR:
            raise QoltError("the step failed: " + _lib.last_error())
        terminated = status != _lib.STEP_DONE
        return terminated, not terminated and self._steps >= self.max_episode_steps

    def _sticky_steps(self, h, a, obs):
        # Each world update of the step keeps the action the game had with the given
        # probability, drawn from the env's own generator.
        lib, p, rng = self._lib, self.repeat_action_probability, self._rng
        held = self._last_action
        status = _lib.STEP_DONE
        for _ in range(self.frameskip):
            if rng.random() >= p:
                held = a
            status = lib.qolt_step_action(h, held, 1)
            if status != _lib.STEP_DONE:
                break
        lib.qolt_observe(h, self._obs_kind, obs.ctypes.data, self._obs_bytes, self._outcome_p)
        return status, held

    def render(self):
        if self.render_mode != "rgb_array":
            return None
        return self.session.rgb()

    def close(self):
        if self._session is not None:
            self._session.close()
            self._session = None

    # --- Beyond Gymnasium: states, meanings, the session itself
    @property
    def session(self):
        if self._session is None:
            raise QoltError("the environment has no session yet: call reset()")
        return self._session

    def get_action_meanings(self):
        return [name for name, *_ in actions()]

    def clone_state(self):
        """The whole environment now: restore_state() goes back to it exactly."""
        return EpisodeState(self.session.copy(), self._score, self._steps, self._last_action)

    def restore_state(self, state):
        if not isinstance(state, EpisodeState):
            raise TypeError("restore_state takes what clone_state() returned")
        if self._session is not None:
            self._session.close()
        self._session = state.session.copy()
        self._score, self._steps, self._last_action = state.score, state.steps, state.last_action

    def save_state(self):
        """The session's moment as QOLT's state file bytes."""
        return self.session.save()

    def load_state(self, state_bytes):
        """Goes on from state file bytes (the episode's score counts from their moment)."""
        session = Session.load(state_bytes, hash_trace=self.hash_trace)
        if self._session is not None:
            self._session.close()
        self._session = session
        self._score = session["score_1"]
        self._steps = 0

    def _new_obs(self):
        return np.empty(self._obs_shape, self._obs_dtype)

    def _info(self):
        o = self._outcome
        return {"lives": o.lives, "world_updates": o.world_updates, "score": o.score, "status": _lib.STEP_DONE}

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass
