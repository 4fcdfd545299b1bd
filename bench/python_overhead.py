"""What the Python layer adds to a step: qolt.Env.step against the bare C call it makes
(qolt_play through ctypes: one world update, the indexed screen written into a new array),
on one core. The goal is at most 2 µs.

    PYTHONPATH=python /usr/bin/python3 bench/python_overhead.py
"""

import ctypes
import sys
import time

import numpy as np

import qolt
from qolt import _lib


def per_step(fn, steps, rounds=7):
    best = float("inf")
    for _ in range(rounds):
        t = time.perf_counter()
        for i in range(steps):
            fn(i)
        best = min(best, (time.perf_counter() - t) / steps)
    return best


def main():
    steps = 20000
    actions = np.random.default_rng(0).integers(0, 8, steps)
    lib = _lib.lib()
    outcome = _lib.Outcome()
    env = qolt.Env(obs_type="indexed")
    env.reset(seed=0)
    start = env.clone_state()

    def env_step(i):
        if env.step(actions[i])[2]:
            env.restore_state(start)

    def c_step(i):
        obs = np.empty((200, 320), np.uint8)
        if lib.qolt_play(env.session._h, int(actions[i]), 1, _lib.OBS_INDEXED, obs.ctypes.data, 64000,
                         ctypes.addressof(outcome)):
            env.restore_state(start)

    c = per_step(c_step, steps)
    e = per_step(env_step, steps)
    print(f"C call through ctypes (with the array): {c * 1e6:.2f} µs a step")
    print(f"qolt.Env.step:                          {e * 1e6:.2f} µs a step")
    print(f"the Python layer's overhead:            {(e - c) * 1e6:.2f} µs (goal: at most 2 µs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
