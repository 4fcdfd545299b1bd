"""One session of the game over the C library: made, stepped, read, copied and saved."""

import ctypes

import numpy as np

from . import _lib
from ._lib import QoltError, check

DAY_NS = 24 * 3600 * 10**9


def _byref_config(game="A", start="play", start_time_of_day_ns=None, speed=1.0, joystick=True,
                  hash_trace=False, record=False, update_gap_ns=None):
    lib = _lib.lib()
    c = _lib.Config()
    lib.qolt_config_init(ctypes.byref(c))
    if game not in ("A", "B"):
        raise ValueError(f"game must be 'A' or 'B', not {game!r}")
    if start not in ("menu", "play"):
        raise ValueError(f"start must be 'menu' or 'play', not {start!r}")
    c.game = 0 if game == "A" else 1
    c.start = _lib.START_MENU if start == "menu" else _lib.START_PLAY
    if start_time_of_day_ns is not None:
        c.start_time_of_day_ns = int(start_time_of_day_ns)
    c.speed = float(speed)
    c.joystick = 1 if joystick else 0
    c.hash_trace = 1 if hash_trace else 0
    c.record = 1 if record else 0
    if update_gap_ns is not None:
        c.update_gap_ns = int(update_gap_ns)
    return c


def _names():
    lib = _lib.lib()
    fields = [(lib.qolt_field_name(i).decode(), lib.qolt_field_kind(i)) for i in range(lib.qolt_field_count())]
    return tuple(n for n, k in fields if k == 0), tuple(n for n, k in fields if k == 1)


NUMBER_FIELDS, STRING_FIELDS = (), ()


def number_fields():
    """The names of the state vector's entries, in order (the game state's number fields)."""
    global NUMBER_FIELDS, STRING_FIELDS
    if not NUMBER_FIELDS:
        NUMBER_FIELDS, STRING_FIELDS = _names()
    return NUMBER_FIELDS


def string_fields():
    number_fields()
    return STRING_FIELDS


class Session:
    """A session of the game: the emulated PC in machine time, standing still between calls.

    Session(game="A", start="play", start_time_of_day_ns=None, speed=1.0, hash_trace=False,
    record=False) starts one from start-up: in play (the menu pressed through), or at the menu.
    """

    def __init__(self, game="A", start="play", start_time_of_day_ns=None, speed=1.0, joystick=True,
                 hash_trace=False, record=False, update_gap_ns=None, *, _handle=None):
        self._lib = _lib.lib()
        if _handle is None:
            c = _byref_config(game, start, start_time_of_day_ns, speed, joystick, hash_trace, record, update_gap_ns)
            _handle = self._lib.qolt_new(ctypes.byref(c))
            if not _handle:
                raise QoltError("cannot make the session: " + _lib.last_error())
        self._h = _handle

    @classmethod
    def from_script_machine(cls, script, **kwargs):
        """A session at the menu on the machine a script's `machine` line names (its start time
        and speed), with no joystick: what `qolt --headless --script` plays the script on."""
        lib = _lib.lib()
        text = script.encode() if isinstance(script, str) else bytes(script)
        c = _lib.Config()
        check(lib.qolt_config_from_script(ctypes.byref(c), text, len(text)), "cannot read the script")
        c.hash_trace = 1 if kwargs.get("hash_trace") else 0
        c.record = 1 if kwargs.get("record") else 0
        h = lib.qolt_new(ctypes.byref(c))
        if not h:
            raise QoltError("cannot make the session: " + _lib.last_error())
        return cls(_handle=h)

    @classmethod
    def load(cls, state_bytes, hash_trace=False):
        """A session at the moment of a QOLT state file's bytes (the window's F5, a script's
        `save`, Session.save())."""
        lib = _lib.lib()
        data = bytes(state_bytes)
        c = _byref_config(hash_trace=hash_trace)
        h = lib.qolt_load(data, len(data), ctypes.byref(c))
        if not h:
            raise QoltError(_lib.last_error())
        return cls(_handle=h)

    # --- life cycle
    def close(self):
        if self._h:
            self._lib.qolt_free(self._h)
            self._h = None

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def handle(self):
        if not self._h:
            raise QoltError("the session is closed")
        return self._h

    def copy(self):
        """An exact copy: it goes on as this one would, given the same calls."""
        h = self._lib.qolt_copy(self.handle)
        if not h:
            raise QoltError("cannot copy the session: " + _lib.last_error())
        return Session(_handle=h)

    def save(self):
        """The moment as QOLT's state file bytes (for `qolt --headless --load`, the window's F9)."""
        n = check(self._lib.qolt_save(self.handle, None, 0), "cannot save")
        buf = ctypes.create_string_buffer(n)
        check(self._lib.qolt_save(self.handle, buf, n), "cannot save")
        return buf.raw

    # --- stepping
    def step_action(self, action, updates=1):
        """Holds an action (see qolt.ACTIONS) for `updates` world updates; a QOLT step status."""
        return check(self._lib.qolt_step_action(self.handle, int(action), int(updates)), "cannot step")

    def set_input(self, x, y, buttons=0):
        """Holds the stick at readings x, y (0..255) and the buttons (1 A, 2 B) exactly."""
        check(self._lib.qolt_set_input(self.handle, int(x), int(y), int(buttons)), "cannot set the input")

    def press_key(self, key):
        """Presses one key, named as a script names it ("space", "q", "4", "f1")."""
        check(self._lib.qolt_press_key(self.handle, key.encode()), "cannot press the key")

    def step(self, updates=1):
        return check(self._lib.qolt_step(self.handle, int(updates)), "cannot step")

    def advance_to(self, t_ns):
        return check(self._lib.qolt_advance_to(self.handle, int(t_ns)), "cannot advance")

    def play_script(self, script):
        """Plays a script's input lines from the session's moment on; a QOLT step status."""
        text = script.encode() if isinstance(script, str) else bytes(script)
        return check(self._lib.qolt_play_script(self.handle, text, len(text)), "cannot play the script")

    # --- reading
    @property
    def now(self):
        """Machine time in nanoseconds since start-up."""
        return self._lib.qolt_now(self.handle)

    @property
    def world_updates(self):
        return self._lib.qolt_world_updates(self.handle)

    @property
    def trace_hash(self):
        return self._lib.qolt_trace_hash(self.handle)

    @property
    def running(self):
        return bool(self._lib.qolt_running(self.handle))

    def screen(self, out=None):
        """The 200x320 palette indices (a new array, or written into `out`)."""
        if out is None:
            out = np.empty((_lib.HEIGHT, _lib.WIDTH), np.uint8)
        check(self._lib.qolt_read_screen(self.handle, out.ctypes.data, out.nbytes), "cannot read the screen")
        return out

    def screen_view(self):
        """The session's own screen as a read-only array, without a copy: it changes as the
        session is stepped and must not be used after it is closed."""
        p = self._lib.qolt_screen(self.handle)
        a = np.ctypeslib.as_array(ctypes.cast(p, ctypes.POINTER(ctypes.c_uint8)), shape=(_lib.HEIGHT, _lib.WIDTH))
        a.flags.writeable = False
        return a

    def palette(self):
        """The palette: 256x3 levels of red, green and blue at 8 bits."""
        out = np.empty((256, 3), np.uint8)
        check(self._lib.qolt_read_palette(self.handle, out.ctypes.data, out.nbytes), "cannot read the palette")
        return out

    def rgb(self, out=None):
        """The screen in colour, 200x320x3."""
        if out is None:
            out = np.empty((_lib.HEIGHT, _lib.WIDTH, 3), np.uint8)
        check(self._lib.qolt_read_rgb(self.handle, out.ctypes.data, out.nbytes), "cannot read the screen")
        return out

    def numbers(self, out=None):
        """The state vector: every number field of the game state, in number_fields() order."""
        if out is None:
            out = np.empty(len(number_fields()), np.float32)
        check(self._lib.qolt_read_numbers(self.handle, out.ctypes.data, out.size), "cannot read the state")
        return out

    def __getitem__(self, name):
        """A field of the game state by name: a float, or a str for the tunes, keys and
        directions."""
        if name in string_fields():
            buf = ctypes.create_string_buffer(4096)
            check(self._lib.qolt_get_string(self.handle, name.encode(), buf, len(buf)), "cannot read " + name)
            return buf.value.decode("latin-1")
        v = ctypes.c_float()
        check(self._lib.qolt_get_number(self.handle, name.encode(), ctypes.byref(v)), "cannot read " + repr(name))
        return v.value

    def state(self):
        """Every field of the game state by name."""
        return {name: self[name] for name in number_fields() + string_fields()}

    def recording(self):
        """Every input since start-up as a script for `qolt --headless --script`, ending at this
        moment (a session made with record=True)."""
        n = check(self._lib.qolt_recording(self.handle, None, 0), "no recording")
        buf = ctypes.create_string_buffer(n + 1)
        check(self._lib.qolt_recording(self.handle, buf, n + 1), "no recording")
        return buf.value.decode()
