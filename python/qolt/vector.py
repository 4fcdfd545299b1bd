"""qolt.VectorEnv: many environments stepped together on the library's thread pool."""

import ctypes

import numpy as np

from . import _lib
from ._lib import QoltError, check
from .env import Env
from .spaces import Box, Discrete


class VectorEnv:
    """n environments of the same settings, stepped at once by the library's batch stepping.

    VectorEnv(n, game="A", obs_type="indexed", frameskip=1, noop_max=0, max_episode_steps=100_000,
              threads=0)

    step(actions) returns stacked arrays (obs, rewards, terminated, truncated, info). An
    environment whose episode ended is reset at once: its row of obs is then the new episode's
    first observation, and info["final_observation"][i] the last one of the old (with
    info["_final_observation"][i] True), as Gymnasium's vector environments do.
    """

    def __init__(self, n, game="A", obs_type="indexed", frameskip=1, noop_max=0, max_episode_steps=100_000,
                 threads=0, hash_trace=False):
        if int(n) < 1:
            raise ValueError("n must be 1 or more")
        self.num_envs = int(n)
        self.envs = [Env(game, obs_type, frameskip, 0.0, noop_max, max_episode_steps, hash_trace=hash_trace)
                     for _ in range(self.num_envs)]
        first = self.envs[0]
        self.single_observation_space = first.observation_space
        self.single_action_space = first.action_space
        self.observation_space = Box(0 if obs_type != "state" else -np.inf, 255 if obs_type != "state" else np.inf,
                                     (self.num_envs,) + first.observation_space.shape, first.observation_space.dtype)
        self.action_space = Box(0, first.action_space.n - 1, (self.num_envs,), np.int64)
        self.frameskip = first.frameskip
        self._lib = _lib.lib()
        self._pool = self._lib.qolt_pool_new(int(threads))
        if not self._pool:
            raise QoltError("cannot start the pool: " + _lib.last_error())
        self._handles = (ctypes.c_void_p * self.num_envs)()
        self._actions = np.zeros(self.num_envs, np.int32)
        self._outcomes = (_lib.Outcome * self.num_envs)()
        self._obs_kind = first._obs_kind

    @property
    def threads(self):
        return self._lib.qolt_pool_threads(self._pool)

    def reset(self, *, seed=None, options=None):
        """Resets every environment; an int seed gives environment i the seed seed + i, a list
        one seed each."""
        if seed is None:
            seeds = [None] * self.num_envs
        elif isinstance(seed, (list, tuple)):
            if len(seed) != self.num_envs:
                raise ValueError(f"{len(seed)} seeds for {self.num_envs} environments")
            seeds = list(seed)
        else:
            seeds = [int(seed) + i for i in range(self.num_envs)]
        obs = np.empty(self.observation_space.shape, self.observation_space.dtype)
        infos = []
        for i, env in enumerate(self.envs):
            obs[i], info = env.reset(seed=seeds[i], options=options)
            infos.append(info)
        self._note_handles()
        return obs, self._stack(infos)

    def _note_handles(self):
        for i, env in enumerate(self.envs):
            self._handles[i] = env.session.handle

    def step(self, actions):
        acts = np.asarray(actions)
        if acts.shape != (self.num_envs,):
            raise ValueError(f"step takes {self.num_envs} actions, one per environment")
        if not np.all((acts >= 0) & (acts < self.single_action_space.n)):
            raise ValueError("an action is out of range")
        self._actions[:] = acts
        obs = np.empty(self.observation_space.shape, self.observation_space.dtype)
        check(self._lib.qolt_pool_step(self._pool, self._handles, self._actions.ctypes.data, self.num_envs,
                                       self.frameskip, self._outcomes, self._obs_kind, obs.ctypes.data),
              "cannot step")
        rewards = np.zeros(self.num_envs, np.float64)
        terminated = np.zeros(self.num_envs, bool)
        truncated = np.zeros(self.num_envs, bool)
        infos = []
        finals = None
        reset_any = False
        for i, env in enumerate(self.envs):
            o = self._outcomes[i]
            rewards[i] = o.score - env._score
            env._score = o.score
            env._steps += 1
            env._last_action = int(acts[i])
            terminated[i], truncated[i] = env._episode_end(o.status)
            info = {"lives": o.lives, "world_updates": o.world_updates, "score": o.score, "status": o.status}
            if terminated[i] or truncated[i]:
                if finals is None:
                    finals = np.empty(self.num_envs, object)
                    has_final = np.zeros(self.num_envs, bool)
                finals[i] = obs[i].copy()
                has_final[i] = True
                obs[i], _ = env.reset()
                reset_any = True
            infos.append(info)
        if reset_any:
            self._note_handles()
        info = self._stack(infos)
        if finals is not None:
            info["final_observation"] = finals
            info["_final_observation"] = has_final
        return obs, rewards, terminated, truncated, info

    @staticmethod
    def _stack(infos):
        return {key: np.array([i[key] for i in infos]) for key in infos[0]}

    def close(self):
        for env in self.envs:
            env.close()
        if self._pool:
            self._lib.qolt_pool_free(self._pool)
            self._pool = None

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass
