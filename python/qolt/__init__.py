"""QOLT for agents and batch runs: the game as environments and sessions, over the C library
libqolt (pure Python with ctypes and numpy).

    import qolt
    env = qolt.Env(obs_type="state")
    obs, info = env.reset(seed=1)
    obs, reward, terminated, truncated, info = env.step(qolt.WALK_RIGHT)

qolt.batch runs many sessions on a dask cluster (imported on use: it needs dask.distributed).
"""

from ._lib import ABI_VERSION, QoltError, find_library
from .env import Env, EpisodeState, actions
from .session import DAY_NS, Session, number_fields, string_fields
from .vector import VectorEnv

STAND, WALK_LEFT, WALK_RIGHT, RUN_LEFT, RUN_RIGHT, JUMP, JUMP_LEFT, JUMP_RIGHT = range(8)
RUN_BUTTON, JUMP_BUTTON = 1, 2  # the joystick's buttons A and B, for Session.set_input
STEP_DONE, STEP_GAME_OVER, STEP_IDLE, STEP_ENDED, STEP_ERROR = range(5)


def version():
    """The game's version, as the library gives it."""
    from . import _lib
    return _lib.lib().qolt_version().decode()


def fnv1a(data, h=0xcbf29ce484222325):
    """FNV-1a, 64 bits, of bytes: the trace hash of a trace file `qolt --headless --trace` wrote."""
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


__all__ = ["ABI_VERSION", "DAY_NS", "Env", "EpisodeState", "QoltError", "Session", "VectorEnv", "actions",
           "find_library", "fnv1a", "number_fields", "string_fields", "version"]
