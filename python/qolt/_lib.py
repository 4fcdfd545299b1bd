"""The C library, loaded with ctypes, and its functions with their argument types."""

import ctypes
import os
from pathlib import Path

ABI_VERSION = 1
LIBRARY_NAME = "libqolt.so.1"

STEP_DONE, STEP_GAME_OVER, STEP_IDLE, STEP_ENDED, STEP_ERROR = range(5)
OBS_NONE, OBS_INDEXED, OBS_RGB, OBS_NUMBERS = range(4)
START_MENU, START_PLAY = 0, 1
BUTTON_A, BUTTON_B = 1, 2
WIDTH, HEIGHT = 320, 200


class QoltError(RuntimeError):
    """A call into the library failed; the message is the library's."""


class Outcome(ctypes.Structure):
    _fields_ = [
        ("status", ctypes.c_int32),
        ("score", ctypes.c_float),
        ("lives", ctypes.c_float),
        ("reserved", ctypes.c_uint32),
        ("world_updates", ctypes.c_uint64),
    ]


class Config(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("game", ctypes.c_int32),
        ("start", ctypes.c_int32),
        ("joystick", ctypes.c_int32),
        ("start_time_of_day_ns", ctypes.c_int64),
        ("speed", ctypes.c_double),
        ("hash_trace", ctypes.c_int32),
        ("record", ctypes.c_int32),
        ("update_gap_ns", ctypes.c_int64),
    ]


def _candidates():
    """Where the library is looked for, in order: QOLT_LIBRARY, beside the package (an
    installed package carries it), the repository's default build folder."""
    env = os.environ.get("QOLT_LIBRARY")
    if env:
        yield Path(env)
        return
    here = Path(__file__).resolve().parent
    yield here / LIBRARY_NAME
    yield here.parent.parent / "build" / "default" / LIBRARY_NAME


def find_library():
    tried = []
    for path in _candidates():
        if path.is_file():
            return path
        tried.append(str(path))
    raise QoltError("the QOLT library was not found (tried " + ", ".join(tried) +
                    "): build the project (cmake --preset default && cmake --build --preset default) "
                    "or set QOLT_LIBRARY to the path of libqolt.so.1")


_P = ctypes.c_void_p
_PROTOTYPES = {
    "qolt_abi_version": (ctypes.c_uint32, []),
    "qolt_version": (ctypes.c_char_p, []),
    "qolt_last_error": (ctypes.c_char_p, []),
    "qolt_config_init": (None, [ctypes.POINTER(Config)]),
    "qolt_config_from_script": (ctypes.c_int, [ctypes.POINTER(Config), ctypes.c_char_p, ctypes.c_size_t]),
    "qolt_new": (_P, [ctypes.POINTER(Config)]),
    "qolt_free": (None, [_P]),
    "qolt_copy": (_P, [_P]),
    "qolt_save": (ctypes.c_int64, [_P, _P, ctypes.c_size_t]),
    "qolt_load": (_P, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(Config)]),
    "qolt_set_input": (ctypes.c_int, [_P, ctypes.c_int, ctypes.c_int, ctypes.c_uint]),
    "qolt_press_key": (ctypes.c_int, [_P, ctypes.c_char_p]),
    "qolt_step": (ctypes.c_int, [_P, ctypes.c_uint64]),
    "qolt_advance_to": (ctypes.c_int, [_P, ctypes.c_int64]),
    "qolt_action_name": (ctypes.c_char_p, [ctypes.c_int]),
    "qolt_action_meaning": (ctypes.c_char_p, [ctypes.c_int]),
    "qolt_action_input": (ctypes.c_int, [ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_uint)]),
    "qolt_step_action": (ctypes.c_int, [_P, ctypes.c_int, ctypes.c_uint64]),
    "qolt_now": (ctypes.c_int64, [_P]),
    "qolt_world_updates": (ctypes.c_uint64, [_P]),
    "qolt_trace_hash": (ctypes.c_uint64, [_P]),
    "qolt_running": (ctypes.c_int, [_P]),
    "qolt_screen": (_P, [_P]),
    "qolt_read_screen": (ctypes.c_int, [_P, _P, ctypes.c_size_t]),
    "qolt_read_palette": (ctypes.c_int, [_P, _P, ctypes.c_size_t]),
    "qolt_read_rgb": (ctypes.c_int, [_P, _P, ctypes.c_size_t]),
    "qolt_field_count": (ctypes.c_int, []),
    "qolt_field_name": (ctypes.c_char_p, [ctypes.c_int]),
    "qolt_field_kind": (ctypes.c_int, [ctypes.c_int]),
    "qolt_field_index": (ctypes.c_int, [ctypes.c_char_p]),
    "qolt_get_number": (ctypes.c_int, [_P, ctypes.c_char_p, ctypes.POINTER(ctypes.c_float)]),
    "qolt_get_string": (ctypes.c_int64, [_P, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]),
    "qolt_read_numbers": (ctypes.c_int, [_P, _P, ctypes.c_size_t]),
    "qolt_number_count": (ctypes.c_int, []),
    "qolt_recording": (ctypes.c_int64, [_P, ctypes.c_char_p, ctypes.c_size_t]),
    "qolt_play_script": (ctypes.c_int, [_P, ctypes.c_char_p, ctypes.c_size_t]),
    "qolt_pool_new": (_P, [ctypes.c_int]),
    "qolt_pool_free": (None, [_P]),
    "qolt_pool_threads": (ctypes.c_int, [_P]),
    "qolt_pool_step": (ctypes.c_int, [_P, _P, _P, ctypes.c_size_t, ctypes.c_uint64, _P, ctypes.c_int, _P]),
    "qolt_play": (ctypes.c_int, [_P, ctypes.c_int, ctypes.c_uint64, ctypes.c_int, _P, ctypes.c_size_t, _P]),
    "qolt_observe": (ctypes.c_int, [_P, ctypes.c_int, _P, ctypes.c_size_t, _P]),
    "qolt_obs_bytes": (ctypes.c_int64, [ctypes.c_int]),
}

_lib = None


def lib():
    """The loaded library (loaded on first use, checked for the interface this package speaks)."""
    global _lib
    if _lib is None:
        path = find_library()
        try:
            handle = ctypes.CDLL(str(path))
        except OSError as e:
            raise QoltError(f"cannot load {path}: {e}") from None
        for name, (restype, argtypes) in _PROTOTYPES.items():
            try:
                fn = getattr(handle, name)
            except AttributeError:
                raise QoltError(f"{path} has no {name}: a library older than this package") from None
            fn.restype = restype
            fn.argtypes = argtypes
        version = handle.qolt_abi_version()
        if version < ABI_VERSION:
            raise QoltError(f"{path} speaks interface {version}; this package needs {ABI_VERSION} or newer")
        _lib = handle
    return _lib


def last_error():
    return lib().qolt_last_error().decode("utf-8", "replace")


def check(code, what):
    """Raises the library's message for a negative return code."""
    if code < 0:
        raise QoltError(f"{what}: {last_error()}")
    return code
