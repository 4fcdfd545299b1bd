// The page side of QOLT's browser host: the canvas the emulated screen is shown on, the
// keyboard and gamepads, and the speaker through Web Audio. The game's side (src/host/web/*.cpp)
// asks for what has arrived and hands over pictures and sounds; nothing here calls into the game
// on its own, so input waits in queues until the game's next sync takes it.
var QoltWeb = (function () {
  'use strict';

  // Frame of the picture: 320x240 units at 4:3 like a monitor of the day, or 320x200.
  const FRAME_W = 320;
  // The speaker: a comfortable level, fades against clicks, and how much later than due in real
  // time machine time reaches the loudspeaker (the machine runs up to a frame ahead).
  const VOLUME = 0.22;
  const RAMP = 0.0015;
  const LATENCY = 0.06;

  const W = {
    options: { mute: false, aspect: true, joystick: true },
    canvas: null,
    ctx: null,
    size: [960, 720], // the picture's size on the page, in device pixels
    touch: false,     // the touch controls are shown
    layouts: 0,
    keys: [],         // key events waiting for the game: {down, repeat, key, code, flags}
    held: { ControlLeft: false, ControlRight: false, AltLeft: false, AltRight: false },
    attention: false, // a key or click arrived (for "press a key to play again")
    audio: null,
    fresh: false,      // a picture came that the canvas does not show yet
    sawPicture: false,
    stats: { frames: 0, pictures: 0, rows: 0, firstFrameAt: null, firstPictureAt: null, soundsScheduled: 0, soundsLate: 0,
             soundsBeforeStart: 0, soundRests: 0,
             recentSounds: [] },  // the last entries scheduled: [start, end, frequency] on the audio clock
  };

  // --- The canvas ---------------------------------------------------------------------------
  // The canvas takes the largest crisp size that fits its area of the page, in device pixels:
  // a whole multiple of the frame's width (the picture's columns stretched by whole numbers,
  // with hard pixel edges: image-rendering: pixelated) and its rows at 4:3, which the program
  // scales crisply (sharp blocks, blended seams); or, where whole numbers would leave more than
  // a quarter of the room unused, the largest size at all, which the program scales both ways.
  // With the touch controls on a tall screen the picture keeps to the top, above them.

  function frameHeight() { return W.options.aspect ? 240 : 200; }

  // The picture's size for an area of `aw` x `ah` device pixels.
  function fit(aw, ah) {
    const fh = frameHeight();
    const k = Math.max(1, Math.floor(Math.min(aw / FRAME_W, ah / fh)));
    const whole = [FRAME_W * k, fh * k];
    const fw = Math.max(FRAME_W, Math.floor(Math.min(aw, ah * FRAME_W / fh)));
    const frac = [fw, Math.round(fw * fh / FRAME_W)];
    return whole[0] * whole[1] < 0.75 * frac[0] * frac[1] ? frac : whole;
  }

  function layout() {
    if (!W.canvas) return;
    const area = W.canvas.parentElement;
    const dpr = window.devicePixelRatio || 1;
    const aw = Math.max(1, area.clientWidth) * dpr;
    let ah = Math.max(1, area.clientHeight) * dpr;
    const tall = W.touch && ah > aw;
    if (tall) ah = Math.max(1, Math.floor(ah * 0.6));  // the lower part holds the controls
    const [dw, dh] = fit(aw, ah);
    if (dw !== W.size[0] || dh !== W.size[1]) {
      W.size = [dw, dh];
      W.layouts++;  // the program makes the picture anew for the new size
    }
    // Centred in its area (at the top of it, over the touch controls), on whole device pixels:
    // a canvas between pixels would be resampled.
    const box = area.getBoundingClientRect();
    const left = Math.round(box.left * dpr + (aw - dw) / 2) / dpr - box.left;
    const top = Math.round(box.top * dpr + (tall ? 0 : (ah - dh) / 2)) / dpr - box.top;
    const style = W.canvas.style;
    style.width = (dw / dpr) + 'px';
    style.height = (dh / dpr) + 'px';
    style.left = left + 'px';
    style.top = top + 'px';
  }

  // The size of the picture on the page in device pixels and the count of layouts so far, as
  // three ints at `out`.
  W.outputSize = function (out) {
    HEAP32[out >> 2] = W.size[0];
    HEAP32[(out >> 2) + 1] = W.size[1];
    HEAP32[(out >> 2) + 2] = W.layouts;
  };

  // Rows `first`..`last`-1 of the picture, `width` x `height` RGBA pixels at `ptr` in the
  // program's memory; `blank` when it is all black. Only those rows are copied to the canvas;
  // the display shows them at its next refresh.
  let view = null;  // the picture in the program's memory, as image data (made anew when it moves)
  W.present = function (ptr, width, height, first, last, blank) {
    if (!W.canvas) return;
    if (W.canvas.width !== width || W.canvas.height !== height) {
      W.canvas.width = width;
      W.canvas.height = height;
      first = 0;  // a resized canvas is blank
      last = height;
    }
    if (!view || view.ptr !== ptr || view.buffer !== HEAPU8.buffer || view.image.width !== width ||
        view.image.height !== height) {
      const data = new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4);
      view = { ptr: ptr, buffer: HEAPU8.buffer, image: new ImageData(data, width, height) };
    }
    W.ctx.putImageData(view.image, 0, 0, 0, first, width, last - first);
    W.fresh = true;
    askRefresh();
    W.stats.pictures++;
    W.stats.rows += last - first;
    if (!blank) W.sawPicture = true;
  };

  // Counts the refreshes of the display that showed a new picture. Asked for only when a
  // picture came: a page that asks for every refresh keeps the browser drawing frames for it.
  let refreshAsked = false;
  function refresh() {
    refreshAsked = false;
    if (W.fresh) {
      W.fresh = false;
      const t = performance.now();
      W.stats.frames++;
      if (W.stats.firstFrameAt === null) W.stats.firstFrameAt = t;
      if (W.sawPicture && W.stats.firstPictureAt === null) W.stats.firstPictureAt = t;
    }
  }
  function askRefresh() {
    if (refreshAsked) return;
    refreshAsked = true;
    requestAnimationFrame(refresh);
  }

  // --- Keyboard -------------------------------------------------------------------------------

  const FLAG = { down: 1, repeat: 2, shift: 4, lctrl: 8, rctrl: 16, lalt: 32, ralt: 64, altgr: 128, lost: 4096,
                 click: 8192, hidden: 16384 };

  function toggleFullscreen() {
    const target = document.getElementById('qolt-frame') || W.canvas;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (target && target.requestFullscreen) {
      target.requestFullscreen().catch(function () {});
    }
  }

  // The browser's own shortcuts with Ctrl (or the system key), which the game has no use for:
  // reload, the address bar, tabs, windows, zoom. Alt's are the game's: Alt is a jump key, and
  // Alt with an arrow would go back a page in the middle of a jump.
  const BROWSER_KEYS = new Set(['r', 'l', 't', 'w', 'n', 'Tab', '+', '=', '-', '_', '0', 'PageUp', 'PageDown']);
  function browserShortcut(e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return false;
    const key = e.key && e.key.length === 1 ? e.key.toLowerCase() : e.key;
    return BROWSER_KEYS.has(key);
  }

  function onKey(e) {
    const down = e.type === 'keydown';
    if (e.code in W.held) W.held[e.code] = down;
    // What the browser says is held wins over what was seen (a key let go elsewhere).
    if (!e.ctrlKey) W.held.ControlLeft = W.held.ControlRight = false;
    if (!e.altKey) W.held.AltLeft = W.held.AltRight = false;
    if (down) {
      W.attention = true;
      startAudio();
    }
    // The browser's own keys: full screen, the system key's shortcuts, Ctrl's of the browser.
    if (e.key === 'F11' || e.metaKey || browserShortcut(e)) return;
    e.preventDefault();
    if (down && e.key === 'Enter' && e.altKey) {
      if (!e.repeat) toggleFullscreen();
      return;
    }
    let flags = 0;
    if (down) flags |= FLAG.down;
    if (e.repeat) flags |= FLAG.repeat;
    if (e.shiftKey) flags |= FLAG.shift;
    // Which side of Ctrl and Alt is held, by the keys seen going down (the left one when
    // the page did not see it go down).
    if (e.ctrlKey && (W.held.ControlLeft || !W.held.ControlRight)) flags |= FLAG.lctrl;
    if (e.ctrlKey && W.held.ControlRight) flags |= FLAG.rctrl;
    if (e.altKey && (W.held.AltLeft || !W.held.AltRight)) flags |= FLAG.lalt;
    if (e.altKey && W.held.AltRight) flags |= FLAG.ralt;
    if (e.getModifierState && e.getModifierState('AltGraph')) flags |= FLAG.altgr;
    // The keyboard buffer holds 15 keys; far more than that waiting means nobody reads them.
    if (W.keys.length < 256) W.keys.push({ key: e.key || '', code: e.code || '', flags: flags });
  }

  // The page lost the keyboard (`hidden`: its tab was hidden too, and the game pauses).
  function onFocusLost(hidden) {
    W.held.ControlLeft = W.held.ControlRight = W.held.AltLeft = W.held.AltRight = false;
    W.keys.push({ key: '', code: '', flags: FLAG.lost | (hidden ? FLAG.hidden : 0) });
  }

  // The next input event for the game (a key into the two buffers, a lost focus, a click);
  // returns its flags, or -1.
  W.nextEvent = function (keyPtr, keySize, codePtr, codeSize) {
    const k = W.keys.shift();
    if (!k) return -1;
    stringToUTF8(k.key, keyPtr, keySize);
    stringToUTF8(k.code, codePtr, codeSize);
    return k.flags;
  };

  W.takeAttention = function () {
    const a = W.attention;
    W.attention = false;
    return a;
  };

  // --- Touch controls ---------------------------------------------------------------------------
  // On a touch screen: a stick (left and right walk; pushed up or down it steps the menu, as
  // the arrow keys do), buttons for jump (X), run (Z), choose (Space) and Q. Each control
  // follows its own finger, so several work at once (walk and jump together). They hand the
  // game the very key events the keyboard would.

  function touchKey(key, code, down) {
    if (W.keys.length < 256) W.keys.push({ key: key, code: code, flags: down ? FLAG.down : 0 });
  }

  const STICK_KEYS = { left: ['ArrowLeft', 'ArrowLeft'], right: ['ArrowRight', 'ArrowRight'],
                       up: ['ArrowUp', 'ArrowUp'], down: ['ArrowDown', 'ArrowDown'] };

  function setupStick(el) {
    const held = { left: false, right: false, up: false, down: false };
    let finger = null;
    const knob = el.querySelector('.knob');
    function set(dir, on) {
      if (held[dir] === on) return;
      held[dir] = on;
      touchKey(STICK_KEYS[dir][0], STICK_KEYS[dir][1], on);
    }
    function follow(e) {
      const r = el.getBoundingClientRect();
      const dx = (e.clientX - (r.left + r.width / 2)) / (r.width / 2);
      const dy = (e.clientY - (r.top + r.height / 2)) / (r.height / 2);
      set('left', dx < -0.35);
      set('right', dx > 0.35);
      set('up', dy < -0.5 && Math.abs(dx) < 0.6);
      set('down', dy > 0.5 && Math.abs(dx) < 0.6);
      const m = Math.min(1, Math.hypot(dx, dy));
      const a = Math.atan2(dy, dx);
      knob.style.transform = 'translate(' + (Math.cos(a) * m * 30) + '%,' + (Math.sin(a) * m * 30) + '%)';
    }
    function let_go() {
      finger = null;
      for (const dir of Object.keys(held)) set(dir, false);
      knob.style.transform = '';
    }
    el.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      e.stopPropagation();
      W.attention = true;
      startAudio();
      finger = e.pointerId;
      if (el.setPointerCapture) { try { el.setPointerCapture(e.pointerId); } catch (err) {} }
      follow(e);
    });
    el.addEventListener('pointermove', function (e) { if (e.pointerId === finger) follow(e); });
    el.addEventListener('pointerup', function (e) { if (e.pointerId === finger) let_go(); });
    el.addEventListener('pointercancel', function (e) { if (e.pointerId === finger) let_go(); });
  }

  function setupButton(el) {
    const key = el.dataset.key, code = el.dataset.code;
    const fingers = new Set();
    el.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      e.stopPropagation();
      W.attention = true;
      startAudio();
      if (el.setPointerCapture) { try { el.setPointerCapture(e.pointerId); } catch (err) {} }
      if (fingers.size === 0) touchKey(key, code, true);
      fingers.add(e.pointerId);
      el.classList.add('held');
    });
    const up = function (e) {
      if (!fingers.delete(e.pointerId) || fingers.size > 0) return;
      touchKey(key, code, false);
      el.classList.remove('held');
    };
    el.addEventListener('pointerup', up);
    el.addEventListener('pointercancel', up);
  }

  // A screen played by touch alone (a phone, a tablet: its main pointer is coarse) shows the
  // controls from the start. Elsewhere (a laptop with a touch screen, a mouse and a keyboard)
  // they come with the first touch and go with the next key, so that they never cover the
  // picture of someone playing on the keyboard.
  function setupTouch() {
    const controls = document.getElementById('qolt-touch');
    if (!controls) return;
    const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    let made = false;
    function show(on) {
      if (W.touch === on) return;
      W.touch = on;
      controls.hidden = !on;
      document.body.classList.toggle('touch', on);
      if (on && !made) {
        made = true;
        setupStick(controls.querySelector('.stick'));
        for (const b of controls.querySelectorAll('button[data-key]')) setupButton(b);
      }
      layout();
    }
    if (coarse) show(true);
    window.addEventListener('pointerdown', function (e) { if (e.pointerType === 'touch') show(true); }, true);
    window.addEventListener('keydown', function () { if (!coarse) show(false); }, true);
  }

  // --- Gamepads -------------------------------------------------------------------------------

  function pressed(b) { return !!b && (b.pressed || b.value > 0.5); }

  // Up to `max` connected pads, four ints each at `out`: index, left stick x and y
  // (-32768..32767), buttons (1 south, 2 west, 4 right shoulder, 8/16/32/64 D-pad up, down,
  // left, right, 128 left shoulder). Returns how many.
  // Browsers tell when a pad is connected; until then there is nothing to ask for.
  W.padsSeen = false;
  window.addEventListener('gamepadconnected', function () { W.padsSeen = true; });
  W.readGamepads = function (out, max) {
    if (!navigator.getGamepads || !W.padsSeen) return 0;
    let pads;
    try { pads = navigator.getGamepads(); } catch (err) { return 0; }
    let n = 0;
    for (let i = 0; pads && i < pads.length && n < max; ++i) {
      const p = pads[i];
      if (!p || p.connected === false) continue;
      const axis = function (a) {
        const v = Number(p.axes && p.axes[a]) || 0;
        return Math.round(Math.max(-1, Math.min(1, v)) * (v < 0 ? 32768 : 32767));
      };
      const b = p.buttons || [];
      let buttons = 0;
      if (pressed(b[0])) buttons |= 1;
      if (pressed(b[2])) buttons |= 2;
      if (pressed(b[5])) buttons |= 4;
      if (pressed(b[12])) buttons |= 8;
      if (pressed(b[13])) buttons |= 16;
      if (pressed(b[14])) buttons |= 32;
      if (pressed(b[15])) buttons |= 64;
      if (pressed(b[4])) buttons |= 128;
      if (pressed(b[9])) buttons |= 256;   // Start
      if (pressed(b[8])) buttons |= 512;   // Back / Select
      if (pressed(b[16])) buttons |= 1024; // the guide (home) button
      const at = (out >> 2) + 4 * n;
      HEAP32[at] = p.index;
      HEAP32[at + 1] = axis(0);
      HEAP32[at + 2] = axis(1);
      HEAP32[at + 3] = buttons;
      ++n;
    }
    return n;
  };

  // --- The speaker --------------------------------------------------------------------------

  // Browsers start sound only after the person did something on the page: the first key or
  // click starts it.
  function startAudio() {
    if (W.options.mute) return;
    if (W.audio) {
      // (Resting after a silence, it is resumed by the next entry instead.)
      if (W.audio.ctx.state === 'suspended' && !W.audio.resting) W.audio.ctx.resume().catch(function () {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    const ctx = new Context({ latencyHint: 'interactive' });
    const osc = ctx.createOscillator();
    osc.type = 'square';
    const gain = ctx.createGain();
    gain.gain.value = 0;
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start();
    W.audio = { ctx: ctx, osc: osc, gain: gain, anchor: null, toneEnd: -1, fadeStart: -1, soundEnd: -1,
                resting: false, waking: false, waiting: [] };
    ctx.resume().catch(function () {}).then(function () { if (W.soundResting) W.restSound(); });
  }

  // Audio time minus page time (seconds), as the audio clock says now.
  function clockOffset(ctx) {
    if (ctx.getOutputTimestamp) {
      const ts = ctx.getOutputTimestamp();
      if (ts && ts.performanceTime > 0) return ts.contextTime - ts.performanceTime / 1000;
    }
    return ctx.currentTime - performance.now() / 1000;
  }

  // One entry of the speaker: a square wave of `frequency` Hz (0: a silence) from `startMs` for
  // `durationMs`, both on the page's clock (performance.now()).
  W.sound = function (startMs, durationMs, frequency) {
    const a = W.audio;
    if (a && a.waking) {
      // The context is starting again after a rest: the entry is scheduled once it runs.
      a.waiting.push([startMs, durationMs, frequency]);
      return;
    }
    if (!a || a.ctx.state !== 'running') {
      W.stats.soundsBeforeStart++;
      return;
    }
    const ctx = a.ctx;
    const now = ctx.currentTime;
    // The two clocks drift apart slowly: follow the audio clock at once when far off (the
    // game was held up), and otherwise only while nothing sounds.
    const offset = clockOffset(ctx);
    if (a.anchor === null || Math.abs(offset - a.anchor) > 0.15) {
      a.anchor = offset;
    } else if (a.soundEnd < now && Math.abs(offset - a.anchor) > 0.004) {
      a.anchor = offset;
    }
    let t0 = startMs / 1000 + a.anchor + LATENCY;
    const t1 = (startMs + durationMs) / 1000 + a.anchor + LATENCY;
    if (t1 <= now + 0.002) {
      W.stats.soundsLate++;
      return;
    }
    if (t0 < now + 0.002) t0 = now + 0.002;
    W.stats.soundsScheduled++;
    W.stats.recentSounds.push([t0, t1, frequency]);
    if (W.stats.recentSounds.length > 64) W.stats.recentSounds.shift();
    a.soundEnd = Math.max(a.soundEnd, t1);
    if (!(frequency > 0)) return;  // a silence: the tone before it has faded out by itself
    const g = a.gain.gain;
    const f = a.osc.frequency;
    const r = Math.min(RAMP, (t1 - t0) / 2);
    if (a.toneEnd >= 0 && Math.abs(t0 - a.toneEnd) < 0.0005 && a.fadeStart > now) {
      // A tone straight after a tone goes on from where the wave is: drop the fade-out of the
      // one before.
      g.cancelScheduledValues(a.fadeStart + 1e-6);
      f.setValueAtTime(frequency, t0);
    } else {
      g.cancelScheduledValues(t0);
      f.cancelScheduledValues(t0);
      f.setValueAtTime(frequency, t0);
      g.setValueAtTime(0, t0);
      g.linearRampToValueAtTime(VOLUME * W.level, t0 + r);
    }
    a.fadeStart = t1 - r;
    if (a.fadeStart > t0 + r) g.setValueAtTime(VOLUME * W.level, a.fadeStart);
    g.linearRampToValueAtTime(0, t1);
    a.toneEnd = t1;
  };

  // The player's loudness (1: the comfortable level), and dropping what is still to sound.
  W.level = 1;
  W.setVolume = function (gain) { W.level = Math.max(0, gain); };
  W.stopSound = function () {
    const a = W.audio;
    if (!a) return;
    const now = a.ctx.currentTime;
    a.gain.gain.cancelScheduledValues(now);
    a.gain.gain.setValueAtTime(0, now);
    a.toneEnd = -1;
    a.fadeStart = -1;
    a.soundEnd = now;
    a.waiting = [];
  };

  // After a silence the audio context is suspended (its thread then wakes no one), and it is
  // resumed when the next entry comes; the entries that come meanwhile wait for it to run.
  // A context made (at the player's first key) while the host lets the speaker rest is
  // suspended as soon as it runs.
  W.soundResting = false;
  W.restSound = function () {
    W.soundResting = true;
    const a = W.audio;
    if (!a || a.resting) return;
    a.resting = true;
    W.stats.soundRests++;
    a.ctx.suspend().catch(function () {});
  };
  W.wakeSound = function () {
    W.soundResting = false;
    const a = W.audio;
    if (!a || !a.resting) return;
    a.resting = false;
    a.waking = true;
    a.ctx.resume().catch(function () {}).then(function () {
      a.waking = false;
      a.anchor = null;  // the audio clock stood still meanwhile
      const waiting = a.waiting;
      a.waiting = [];
      for (const e of waiting) W.sound(e[0], e[1], e[2]);
    });
  };

  W.audioState = function () {
    return W.audio ? W.audio.ctx.state : (W.options.mute ? 'muted' : 'not started');
  };

  // --- The recording (?record) ------------------------------------------------------------------

  // Saves the session's input so far as a script for the headless runner:
  // qolt --headless --script qolt-session.txt plays it again.
  function downloadRecording() {
    const text = Module.qoltRecording();
    if (!text) return;
    download(new Blob([text], { type: 'text/plain' }), 'qolt-session.txt');
    // A session taken up from a save state starts from it: the state goes beside the script.
    const state = Module.qoltRecordingState();
    if (state) download(new Blob([state], { type: 'application/octet-stream' }), Module.qoltRecordingStateName());
  }

  // --- Save states (F5, F9): in the page's local storage, base64 ------------------------------

  W.storeState = function (slot, ptr, size) {
    try {
      let binary = '';
      const bytes = HEAPU8.subarray(ptr, ptr + size);
      for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      window.localStorage.setItem('qolt-state-' + slot, btoa(binary));
      return 1;
    } catch (e) {
      return 0;
    }
  };
  // With `ptr` 0: the slot's size, -1 when empty; else copies the bytes there. -2: unreadable.
  W.fetchState = function (slot, ptr, size) {
    let text;
    try {
      text = window.localStorage.getItem('qolt-state-' + slot);
    } catch (e) {
      return -2;
    }
    if (text === null) return -1;
    let binary;
    try {
      binary = atob(text);
    } catch (e) {
      return -2;
    }
    if (!ptr) return binary.length;
    const n = Math.min(size, binary.length);
    for (let i = 0; i < n; i++) HEAPU8[ptr + i] = binary.charCodeAt(i);
    return n;
  };

  // --- Captured pictures and the icon ---------------------------------------------------------

  // `width` x `height` RGBA pixels at `ptr` as a canvas.
  function canvasOf(ptr, width, height) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    const data = new Uint8ClampedArray(HEAPU8.slice(ptr, ptr + width * height * 4).buffer);
    c.getContext('2d').putImageData(new ImageData(data, width, height), 0, 0);
    return c;
  }

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  W.stats.captures = 0;
  // An indexed PNG of `width` x `height` palette indices at `ptr` and the palette's 256 colours
  // as R, G, B bytes at `palette`, as the window and the headless runner save the screen: the
  // rows filtered by nothing, deflated by the browser.
  const CRC_TABLE = (function () {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();
  function pngChunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    let c = 0xffffffff;
    for (let i = 4; i < 8 + data.length; ++i) c = CRC_TABLE[(c ^ out[i]) & 255] ^ (c >>> 8);
    view.setUint32(8 + data.length, (c ^ 0xffffffff) >>> 0);
    return out;
  }
  W.downloadPicture = function (ptr, width, height, palette, name) {
    const raw = new Uint8Array((width + 1) * height);
    for (let y = 0; y < height; ++y) raw.set(HEAPU8.subarray(ptr + y * width, ptr + (y + 1) * width), y * (width + 1) + 1);
    const colours = HEAPU8.slice(palette, palette + 768);
    const header = new Uint8Array(13);
    const hv = new DataView(header.buffer);
    hv.setUint32(0, width);
    hv.setUint32(4, height);
    header.set([8, 3, 0, 0, 0], 8);  // 8 bits, indexed, deflate, no filter, not interlaced
    const deflated = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
    new Response(deflated).arrayBuffer().then(function (z) {
      const png = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', header),
                   pngChunk('PLTE', colours), pngChunk('IDAT', new Uint8Array(z)), pngChunk('IEND', new Uint8Array(0))];
      W.stats.captures++;
      download(new Blob(png, { type: 'image/png' }), name);
    });
  };

  // The local date and time as six ints at `out`: year, month 1..12, day, hours, minutes, seconds.
  W.localTime = function (out) {
    const d = new Date();
    const f = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()];
    for (let i = 0; i < 6; ++i) HEAP32[(out >> 2) + i] = f[i];
  };

  W.setIcon = function (ptr, size) {
    let link = document.querySelector('link[rel="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.appendChild(link);
    }
    link.type = 'image/png';
    link.href = canvasOf(ptr, size, size).toDataURL('image/png');
  };

  // --- The page -------------------------------------------------------------------------------

  W.setStatus = function (text) {
    const el = document.getElementById('qolt-status');
    if (el) {
      el.textContent = text;
      el.hidden = text === '';
    }
  };

  W.init = function (mute, aspect, joystick, record) {
    W.options = { mute: !!mute, aspect: !!aspect, joystick: !!joystick, record: !!record };
    W.canvas = document.getElementById('qolt-screen');
    if (!W.canvas) {
      W.canvas = document.createElement('canvas');
      document.body.appendChild(W.canvas);
    }
    W.ctx = W.canvas.getContext('2d', { alpha: false });
    setupTouch();
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    window.addEventListener('blur', function () { onFocusLost(false); });
    document.addEventListener('visibilitychange', function () { if (document.hidden) onFocusLost(true); });
    window.addEventListener('pointerdown', function () {
      W.attention = true;
      if (W.keys.length < 256) W.keys.push({ key: '', code: '', flags: FLAG.click });
      startAudio();
    });
    window.addEventListener('resize', layout);
    const recordButton = document.getElementById('qolt-record');
    if (recordButton && record) {
      recordButton.hidden = false;
      // The button is the page's, not the game's: pressing it neither starts the next game nor
      // takes the keyboard from it.
      recordButton.addEventListener('pointerdown', function (e) {
        e.stopPropagation();
        e.preventDefault();
      });
      recordButton.addEventListener('click', function (e) {
        e.stopPropagation();
        downloadRecording();
      });
    }
    document.addEventListener('fullscreenchange', layout);
    layout();
  };

  return W;
})();

// For people and tests: what the game is doing, read from the page's console or a test. These
// call the program directly, never through ccall: the program is paused inside its pacing
// whenever the page runs, and ccall would then wait for that pause to end.
function qoltString(ptr) { return ptr ? UTF8ToString(ptr) : ''; }
// Before the program has started there is nothing to read.
function qoltReady() { return typeof runtimeInitialized !== 'undefined' && runtimeInitialized; }

// The game state: every field under its name, with n, t and mode (null before the game runs).
Module.qoltState = function () {
  if (!qoltReady()) return null;
  const text = qoltString(Module['_qolt_state_json']());
  return text ? JSON.parse(text) : null;
};
// The emulated screen as palette indices: {width, height, mode, pixels, palette (r, g, b 0..63)}.
Module.qoltScreen = function () {
  if (!qoltReady()) return null;
  const ptr = Module['_qolt_screen_snapshot']();
  if (!ptr) return null;
  const info = JSON.parse(qoltString(Module['_qolt_screen_info']()));
  info.pixels = HEAPU8.slice(ptr, ptr + info.width * info.height);
  const pal = Module['_qolt_screen_palette']();
  info.palette = HEAPU8.slice(pal, pal + 768);
  return info;
};
// The joystick as the host hands it to the emulated PC: {enabled, attached, x, y, a, b}.
Module.qoltStick = function () {
  if (!qoltReady()) return null;
  const text = qoltString(Module['_qolt_stick_json']());
  return text ? JSON.parse(text) : null;
};
// What the host shows over the picture, and its sound level: {banner, note, volume, muted}.
Module.qoltHost = function () {
  if (!qoltReady()) return null;
  const text = qoltString(Module['_qolt_host_json']());
  return text ? JSON.parse(text) : null;
};
// The session's recording so far, a script for the headless runner ('' without ?record).
Module.qoltRecording = function () {
  if (!qoltReady()) return '';
  return qoltString(Module['_qolt_recording']());
};
// The save state the recording starts from (bytes), or null.
Module.qoltRecordingState = function () {
  if (!qoltReady()) return null;
  const size = Module['_qolt_recording_state_size']();
  if (!size) return null;
  const ptr = Module['_qolt_recording_state']();
  return HEAPU8.slice(ptr, ptr + size);
};
// The name the recording's 'from' line gives its state.
Module.qoltRecordingStateName = function () { return qoltString(Module['_qolt_recording_state_name']()); };
// Frames shown, when the first one was, and the speaker's state.
Module.qoltStats = function () {
  return Object.assign({ audio: QoltWeb.audioState() }, QoltWeb.stats);
};
