// The page around the game: the canvas that stands in for the VGA monitor, the keyboard that
// fills the BIOS buffer, the clock, and the waits through which the game gives the browser
// its turn (the program's side is src/backends/web/web_backend.cpp).
import { translateKey } from './keymap.js';
import { placeImage } from './placement.js';

const canvas = document.getElementById('screen');
const monitor = document.getElementById('monitor');
const statusLine = document.getElementById('status');
const fullScreenButton = document.getElementById('full-screen');

// Wait reasons, as the program numbers them.
const POLL = 1;
const KEY_PRESS = 2;
const TIMED = 3;
const FRAME_SECONDS = 1 / 60;

// A test may set globalThis.laiaTest = { lockstep: { startClock } } before the page loads:
// the machine then runs on a virtual clock that moves only while the game waits, starting at
// startClock seconds since midnight, and takes keys one at a time when the game asks for
// one, the way the headless runner does, so a run in the page can be compared with it.
const test = globalThis.laiaTest ?? {};

function localSeconds() {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
}

// The adapter's picture at its own resolution, and the same blown up by a whole factor.
const source = document.createElement('canvas');
const sourceContext = source.getContext('2d');
const sharp = document.createElement('canvas');
const sharpContext = sharp.getContext('2d');
const context = canvas.getContext('2d', { alpha: false });

const page = {
  lockstep: test.lockstep !== undefined,
  queue: [],           // keys typed and not yet taken by the program: character | scan << 8
  keysHandedOut: 0,    // keys the program has taken from the queue
  waiting: 0,          // what the program waits for now (0: it runs)
  waitKeys: 0,         // keysHandedOut when the current wait began
  waitSeconds: 0,      // lockstep: the time limit of the current wait
  frames: 0,           // screens put on the canvas
  waits: 0,            // waits of the program so far
  firstFrameAt: null,  // performance.now() of the first one
  status: null,        // the program's exit status once it has ended
  blocked: false,      // lockstep: waiting for the test's next key
  finished: false,     // lockstep: the test has no key left
  stopped: false,      // lockstep: the program waits for a key that will not come
  elapsed: 0,          // lockstep: virtual seconds since the start clock
  frame: null,         // the latest screen: { ptr, width, height, mode }
  wake: null,          // ends the current wait
  whenFinished: null,  // lockstep: what finish() does to the blocked wait

  now() {
    if (this.lockstep) return ((test.lockstep.startClock ?? 43200) + this.elapsed) % 86400;
    return localSeconds();
  },

  nextKey() {
    if (this.queue.length === 0) return -1;
    this.keysHandedOut += 1;
    return this.queue.shift();
  },

  // Resolves when a key comes, or after `seconds` (negative: no limit); a poll, while the
  // page is visible, at the next display refresh instead, so an idle world screen costs one
  // pass per frame and no more.
  wait(reason, seconds) {
    this.waits += 1;
    if (this.lockstep) return this.lockstepWait(reason, seconds);
    return new Promise((resolve) => {
      const timers = [];
      const done = () => {
        if (this.wake !== done) return;
        this.wake = null;
        this.waiting = 0;
        for (const cancel of timers) cancel();
        resolve();
      };
      this.wake = done;
      this.waiting = reason;
      this.waitKeys = this.keysHandedOut;
      if (this.queue.length > 0) {
        queueMicrotask(done);
        return;
      }
      if (reason === POLL && document.visibilityState === 'visible') {
        // The display's own refresh paces an idle world screen: one pass per frame.
        const id = requestAnimationFrame(done);
        timers.push(() => cancelAnimationFrame(id));
      } else if (seconds >= 0) {
        const id = setTimeout(done, seconds * 1000);
        timers.push(() => clearTimeout(id));
      }
    });
  },

  // The headless runner's rules: a timed wait lets its time pass at once; a poll or a pause
  // takes the next key, and passes no time; with no key left, a poll with keys still in the
  // buffer and a timed pause go on by themselves, anything else stops the run.
  lockstepWait(reason, seconds) {
    const advance = (s) => { this.elapsed += s; };
    return new Promise((resolve) => {
      const proceed = () => setTimeout(resolve, 0);
      if (reason === TIMED) {
        advance(seconds >= 0 ? seconds : FRAME_SECONDS);
        proceed();
        return;
      }
      const limit = reason === POLL ? (seconds >= 0 ? Math.min(seconds, FRAME_SECONDS) : FRAME_SECONDS) : seconds;
      const takeKey = () => {
        this.blocked = false;
        this.waiting = 0;
        this.wake = null;
        resolve();
      };
      const outOfKeys = () => {
        if (reason === POLL && Module._laia_keys_waiting() > 0) {
          advance(limit);
          proceed();
        } else if (reason === KEY_PRESS && seconds >= 0) {
          advance(seconds);
          proceed();
        } else {
          this.stopped = true;
          this.waiting = reason;
        }
      };
      if (this.queue.length > 0) {
        takeKey();
      } else if (this.finished) {
        outOfKeys();
      } else {
        this.blocked = true;
        this.waiting = reason;
        this.waitSeconds = seconds;
        this.waitKeys = this.keysHandedOut;
        this.wake = takeKey;
        this.whenFinished = () => {
          this.blocked = false;
          this.wake = null;
          outOfKeys();
        };
      }
    });
  },

  // Lockstep: whether the headless runner, out of keys here, would stop at this very wait:
  // one with nothing in the keyboard buffer and no time limit (a poll waits one frame).
  wouldStop() {
    return this.blocked && Module._laia_keys_waiting() === 0 &&
      (this.waiting === POLL || this.waitSeconds < 0);
  },

  // Lockstep: the test has sent its last key.
  finish() {
    this.finished = true;
    if (this.blocked && this.whenFinished) this.whenFinished();
  },

  keyDown(packed) {
    this.queue.push(packed);
    if (this.wake) this.wake();
  },

  show(ptr, width, height, mode) {
    this.frame = { ptr, width, height, mode };
    if (!drawScheduled) scheduleDraw();
  },

  ended(status) {
    this.status = status;
    statusLine.classList.add('ended');
    statusLine.textContent =
      status === 0 ? 'The game has ended. Reload the page to play again.'
        : status === 1 ? 'The game stopped after an error. Reload the page to start again.'
          : 'The game could not go on. Reload the page to start again.';
  },

  // For tests and bug reports: the adapter's screen as the program holds it now.
  screen() {
    const width = Module._laia_screen_width();
    const height = Module._laia_screen_height();
    const heap = Module.HEAPU8;
    const pixels = heap.slice(Module._laia_screen_pixels(), Module._laia_screen_pixels() + width * height);
    const palette = heap.slice(Module._laia_screen_palette(), Module._laia_screen_palette() + 768);
    return { mode: Module._laia_screen_mode(), width, height, pixels, palette };
  },

  // The GameState fields as numbers, from the program's record text (laia-run --state's).
  gameState() {
    const start = Module._laia_game_record();
    const heap = Module.HEAPU8;  // after the call, which may have grown the memory
    const text = new TextDecoder().decode(heap.subarray(start, heap.indexOf(0, start)));
    return Object.fromEntries(text.trim().split('\n').map((line) => {
      const [name, value] = line.split('=');
      return [name, Number(value)];
    }));
  },

  // The picture as the canvas got it, at the screen's own resolution: RGBA bytes, base64.
  // Null while a new screen waits for the next display refresh.
  shownPixels() {
    if (drawScheduled || this.frame === null) return null;
    const bytes = sourceContext.getImageData(0, 0, source.width, source.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return { width: source.width, height: source.height, rgba: btoa(text) };
  },
};

// ---- Display ----------------------------------------------------------------------------

let drawScheduled = false;

function scheduleDraw() {
  drawScheduled = true;
  requestAnimationFrame(draw);
}

// Puts the latest screen on the canvas, placed as placement.js says.
function draw() {
  drawScheduled = false;
  const f = page.frame;
  if (f === null) return;
  const dpr = window.devicePixelRatio || 1;
  const outWidth = Math.max(1, Math.round(canvas.clientWidth * dpr));
  const outHeight = Math.max(1, Math.round(canvas.clientHeight * dpr));
  if (canvas.width !== outWidth || canvas.height !== outHeight) {
    canvas.width = outWidth;
    canvas.height = outHeight;
  }
  if (source.width !== f.width || source.height !== f.height) {
    source.width = f.width;
    source.height = f.height;
  }
  const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, f.ptr, f.width * f.height * 4);
  sourceContext.putImageData(new ImageData(bytes, f.width, f.height), 0, 0);

  context.fillStyle = '#000';
  context.fillRect(0, 0, outWidth, outHeight);
  const { x, y, w, h, factor, exact } = placeImage(outWidth, outHeight, f.width, f.height);
  if (w > 0) {
    if (exact || factor === 1) {
      context.imageSmoothingEnabled = !exact;
      context.drawImage(source, x, y, w, h);
    } else {
      if (sharp.width !== f.width * factor || sharp.height !== f.height * factor) {
        sharp.width = f.width * factor;
        sharp.height = f.height * factor;
      }
      sharpContext.imageSmoothingEnabled = false;
      sharpContext.drawImage(source, 0, 0, sharp.width, sharp.height);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'high';
      context.drawImage(sharp, x, y, w, h);
    }
  }
  page.frames += 1;
  if (page.firstFrameAt === null) {
    page.firstFrameAt = performance.now();
    if (page.status === null) statusLine.textContent = '';
  }
}

new ResizeObserver(() => { if (page.frame !== null && !drawScheduled) scheduleDraw(); }).observe(canvas);

// ---- Keyboard ---------------------------------------------------------------------------

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen?.();
  } else {
    monitor.requestFullscreen?.().catch(() => {});
  }
  canvas.focus();
}

window.addEventListener('keydown', (event) => {
  if (page.status !== null) return;  // the program has ended: the keys are the browser's
  const t = translateKey({
    code: event.code,
    shiftKey: event.shiftKey,
    ctrlKey: event.ctrlKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
    repeat: event.repeat,
    capsLock: event.getModifierState?.('CapsLock') ?? false,
  });
  if (t.prevent) event.preventDefault();
  if (t.action === 'fullScreen') toggleFullScreen();
  if (t.action === 'press') page.keyDown(t.character | (t.scan << 8));
});

fullScreenButton.addEventListener('click', toggleFullScreen);
canvas.addEventListener('click', () => canvas.focus());
canvas.addEventListener('pointerdown', () => canvas.focus());
canvas.focus();

// ---- The program ------------------------------------------------------------------------

globalThis.laiaPage = page;
globalThis.Module = {
  laiaPage: page,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: () => {
    if (page.status === null) page.ended(-1);
  },
};
const program = document.createElement('script');
program.src = 'laia.js';
program.onerror = () => { statusLine.textContent = 'The game could not be loaded.'; };
document.body.append(program);
