// The page around the game: the canvas that stands in for the VGA monitor, the keyboard that
// fills the BIOS buffer, the clock, and the waits through which the game gives the browser
// its turn (the program's side is src/backends/web/web_backend.cpp).
// The rules of the machine (the PC keyboard table, the 4:3 placement, the colour expansion,
// the game record) are the program's, exported from src/programs/web/main.cpp; this script
// is only the browser's glue.
import { pageKey, heldBits } from './keyboard.js';

const canvas = document.getElementById('screen');
const monitor = document.getElementById('monitor');
const statusLine = document.getElementById('status');
const fullScreenButton = document.getElementById('full-screen');
const loading = document.getElementById('loading');
const loadingText = document.getElementById('loading-text');
const loadingBar = document.getElementById('loading-bar');
const endBox = document.getElementById('end');
const endMessage = document.getElementById('end-message');
const playAgainButtons = document.querySelectorAll('.play-again');
const saveReplayButton = document.getElementById('save-replay');

// A phone or tablet: on-screen keys, and full screen takes them along.
const hasTouch = navigator.maxTouchPoints > 0 || !!globalThis.matchMedia?.('(pointer: coarse)').matches;

// The arrow keys walk as 8 2 4 6 unless the address says ?arrows=off (the keyboard exactly
// as it was, for purists).
const arrowsWalk = new URLSearchParams(location.search).get('arrows') !== 'off';

// Whether the help card has been shown once already (on the first world screen of a first
// run); kept by the browser for this site.
const HELP_SEEN = 'laia-help-seen';
function helpSeen() {
  try {
    return localStorage.getItem(HELP_SEEN) === '1';
  } catch {
    return false;  // no storage (a private window): shown once per page
  }
}
function rememberHelpSeen() {
  try {
    localStorage.setItem(HELP_SEEN, '1');
  } catch {
    // no storage: nothing to keep
  }
}

// Wait reasons, as the program numbers them.
const POLL = 1;
const KEY_PRESS = 2;
const TIMED = 3;

// A test may set globalThis.laiaTest = { lockstep: { startClock } } before the page loads:
// the machine then runs on a virtual clock that moves only while the game waits, starting at
// startClock seconds since midnight, and takes keys one at a time when the game asks for
// one, the way the headless runner does, so a run in the page can be compared with it. In
// lockstep the help card does not open by itself unless laiaTest.helpOnFirstRun is true.
// laiaTest.stallSeconds shortens the time after which a download counts as stalled; with
// laiaTest.log the page keeps, in laiaPage.log, every wait and transcript line with its time
// (performance.now()).
const test = globalThis.laiaTest ?? {};

// Runs `f` as a task of its own, so the browser gets its turn, without the 4 ms a chain of
// timers is held back by (the opening's animations wait thousands of times in lockstep).
const taskChannel = new MessageChannel();
const tasks = [];
taskChannel.port1.onmessage = () => tasks.shift()?.();
function nextTask(f) {
  tasks.push(f);
  taskChannel.port2.postMessage(0);
}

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
  blockedWaiters: [],  // lockstep: whenBlocked() calls waiting for the next key's wait
  card: null,          // the card over the picture: 'help' or null
  helpShown: 0,        // times the help card opened
  outcome: null,       // at the end: 'won', 'lost' or null (an error)
  log: [],             // with laiaTest.log: the waits and transcript lines so far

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
    if (test.log) this.log.push({ at: performance.now(), wait: reason, seconds });
    if (reason === POLL) helpOnFirstWorldScreen();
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
      this.waitSeconds = seconds;
      this.waitKeys = this.keysHandedOut;
      if (this.queue.length > 0) {
        queueMicrotask(done);
        return;
      }
      if (seconds === 0) {
        // Only a turn of the browser (a late animation step): no timer's least delay.
        nextTask(done);
      } else if (reason === POLL && document.visibilityState === 'visible') {
        // The display's own refresh paces an idle world screen: one pass per frame.
        const id = requestAnimationFrame(done);
        timers.push(() => cancelAnimationFrame(id));
      } else if (seconds >= 0) {
        const id = setTimeout(done, seconds * 1000);
        timers.push(() => clearTimeout(id));
      }
    });
  },

  // The headless runner's rules (the program's present/scripted_wait.h): a timed wait lets
  // its time pass at once; a poll or a pause takes the next key, and passes no time; with no
  // key left, a wait that goes on by itself lets its limit pass, anything else stops the run.
  lockstepWait(reason, seconds) {
    const limit = Module._laia_scripted_wait_limit(reason, seconds);
    return new Promise((resolve) => {
      const proceed = () => {
        this.elapsed += limit;
        nextTask(resolve);
      };
      if (reason === TIMED) {
        proceed();
        return;
      }
      const takeKey = () => {
        this.blocked = false;
        this.waiting = 0;
        this.wake = null;
        resolve();
      };
      const outOfKeys = () => {
        if (!this.stopsWithoutKeys(reason, limit)) {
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
        this.waitLimit = limit;
        this.waitKeys = this.keysHandedOut;
        this.wake = takeKey;
        for (const resolveBlocked of this.blockedWaiters.splice(0)) resolveBlocked();
        this.whenFinished = () => {
          this.blocked = false;
          this.wake = null;
          outOfKeys();
        };
      }
    });
  },

  // Lockstep: whether a wait of `reason` with `limit` stops the run when the keys are over.
  stopsWithoutKeys(reason, limit) {
    return !Module._laia_goes_on_without_keys(reason, limit >= 0 ? 1 : 0, Module._laia_keys_waiting());
  },

  // Lockstep: whether the headless runner, out of keys here, would stop at this very wait.
  wouldStop() {
    return this.blocked && this.stopsWithoutKeys(this.waiting, this.waitLimit);
  },

  // Lockstep: resolves once the program waits for the test's next key, having taken `keys`
  // keys; to whether the runner would stop there too (wouldStop) and the screen's mode.
  async whenBlocked(keys) {
    while (!(this.blocked && this.keysHandedOut >= keys)) {
      await new Promise((resolve) => this.blockedWaiters.push(resolve));
    }
    return { stops: this.wouldStop(), mode: Module._laia_screen_mode() };
  },

  // Lockstep: the test has sent its last key.
  finish() {
    this.finished = true;
    if (this.blocked && this.whenFinished) this.whenFinished();
  },

  // A transcript line of the program's (web_backend.cpp).
  note(line) {
    if (test.log) this.log.push({ at: performance.now(), note: line });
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
    // Won or lost: the game ends by itself either way, with status 0, and its record cannot
    // tell a lost tower battle from the won one (both come after the diamond); the picture
    // it showed last can: a lost battle ends on the game-over picture.
    const lastPicture = status === 0 ? cString(Module._laia_last_picture()) : '';
    this.outcome = status !== 0 ? null : lastPicture === 'gm1.gif' ? 'lost' : 'won';
    const message = this.outcome === 'won' ? 'You won the quest! The game has ended.'
      : this.outcome === 'lost' ? 'Game over: you lost the quest. The game has ended.'
        : status === 1 ? 'The game stopped after an error.'
          : 'The game could not go on.';
    closeCard();
    statusLine.classList.add('ended');
    statusLine.textContent = message;
    endMessage.textContent = message;
    endBox.hidden = false;
    for (const button of playAgainButtons) button.hidden = false;
    if (!drawScheduled) scheduleDraw();  // the last picture, dimmed under the card
  },

  // Back to the state of a page just loaded, for a new run of the program.
  reset() {
    Object.assign(this, {
      queue: [], keysHandedOut: 0, waiting: 0, waitKeys: 0, waitSeconds: 0, frames: 0, waits: 0,
      firstFrameAt: null, status: null, blocked: false, finished: false, stopped: false,
      elapsed: 0, frame: null, wake: null, whenFinished: null, blockedWaiters: [],
      card: null, outcome: null, log: [],
    });
    swallowed.clear();
    for (let i = 0; i < pads.length; ++i) pads[i] = null;
    statusLine.classList.remove('ended');
    statusLine.textContent = '';
    endBox.hidden = true;
    for (const button of playAgainButtons) button.hidden = true;
  },

  // The game so far as a laia-run key script ('' when the page does not record).
  replay() {
    if (!this.running) return '';
    const start = Module._laia_replay_script();
    const heap = Module.HEAPU8;  // after the call, which may have grown the memory
    return new TextDecoder().decode(heap.subarray(start, heap.indexOf(0, start)));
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

// A NUL-terminated text of the program's at `at`.
function cString(at) {
  const heap = Module.HEAPU8;
  return new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at)));
}

// ---- Display ----------------------------------------------------------------------------

let drawScheduled = false;

function scheduleDraw() {
  drawScheduled = true;
  requestAnimationFrame(draw);
}

// Where the program's 4:3 rule puts a screenWidth x screenHeight picture on the canvas.
function placeImage(outWidth, outHeight, screenWidth, screenHeight) {
  const at = Module._laia_place_image(outWidth, outHeight, screenWidth, screenHeight) / 4;
  const [x, y, w, h, factor] = Module.HEAP32.subarray(at, at + 5);
  // `exact`: the blown-up picture is the rectangle itself, so no smoothing is needed.
  const exact = screenWidth * factor === w && screenHeight * factor === h;
  return { x, y, w, h, factor, exact };
}

// Puts the latest screen on the canvas, placed as the program's rule says.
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
    drawCardOver(x, y, w, h);
  }
  page.frames += 1;
  if (page.firstFrameAt === null) {
    page.firstFrameAt = performance.now();
  }
}

// The port's own cards over the picture at (x, y, w, h), never in the game's screen: the
// help card on the picture darkened, or at the end the picture darkened under the end box.
function drawCardOver(x, y, w, h) {
  const help = page.card === 'help';
  if (!help && page.status === null) return;
  context.fillStyle = `rgba(0, 0, 0, ${Module._laia_card_dim_alpha(help ? 1 : 0) / 255})`;
  context.fillRect(x, y, w, h);
  if (!help) return;
  const at = Module._laia_place_card(x, y, w, h, helpCard.width, helpCard.height) / 4;
  const [cx, cy, cw, ch] = Module.HEAP32.subarray(at, at + 4);
  context.imageSmoothingEnabled = cw % helpCard.width !== 0 || ch % helpCard.height !== 0;
  context.drawImage(helpCard, cx, cy, cw, ch);
}

// The help card's picture, drawn by the program (present/help_card.h) once it is needed.
const helpCard = document.createElement('canvas');
const cardText = document.getElementById('card');

function makeHelpCard() {
  const at = Module._laia_help_card_image(arrowsWalk ? 1 : 0) / 4;
  const [width, height] = Module.HEAPU32.subarray(at, at + 2);
  const argb = Module.HEAPU32.subarray(at + 2, at + 2 + width * height);
  helpCard.width = width;
  helpCard.height = height;
  const image = new ImageData(width, height);
  for (let i = 0; i < argb.length; ++i) {
    const p = argb[i];
    image.data[4 * i] = (p >>> 16) & 0xff;
    image.data[4 * i + 1] = (p >>> 8) & 0xff;
    image.data[4 * i + 2] = p & 0xff;
    image.data[4 * i + 3] = (p >>> 24) & 0xff;
  }
  helpCard.getContext('2d').putImageData(image, 0, 0);
  cardText.textContent = cString(Module._laia_help_card_text(arrowsWalk ? 1 : 0));
}

function openHelp() {
  if (page.card !== null || page.status !== null || !page.running) return;
  makeHelpCard();
  page.card = 'help';
  page.helpShown += 1;
  cardText.hidden = false;
  if (!drawScheduled) scheduleDraw();
}

function closeCard() {
  if (page.card === null) return;
  page.card = null;
  cardText.hidden = true;
  if (!drawScheduled) scheduleDraw();
}

function toggleHelp() {
  if (page.card === 'help') closeCard();
  else openHelp();
}

// The first time the world screen (640x480) polls the keyboard, the game is on the map and
// waits for the first move: the moment to say how to move, once per browser.
function helpOnFirstWorldScreen() {
  if (page.frame?.width !== 640 || page.card !== null || page.helpShown > 0) return;
  if (page.lockstep && !test.helpOnFirstRun) return;
  if (helpSeen()) return;
  rememberHelpSeen();
  openHelp();
}

// A key, a tap or a pad's button for the machine; a card open takes it instead (and closes).
function give(packed) {
  if (page.card !== null) {
    closeCard();
    return;
  }
  page.keyDown(packed);
}

new ResizeObserver(() => { if (page.frame !== null && !drawScheduled) scheduleDraw(); }).observe(canvas);

// ---- Keyboard and touch -----------------------------------------------------------------

// The program's PC keyboard table: KeyboardEvent.code to the table's index.
let keyIndex = new Map();

function readKeyTable() {
  const heap = () => Module.HEAPU8;
  keyIndex = new Map();
  for (let i = 0; i < Module._laia_pc_key_count(); ++i) {
    const at = Module._laia_pc_key_code(i);
    const code = new TextDecoder().decode(heap().subarray(at, heap().indexOf(0, at)));
    if (code !== '') keyIndex.set(code, i);
  }
}

// What the BIOS stores for the key at `code` going down with `held` (heldBits), as
// character | scan << 8; -1 for no key of the PC keyboard. An arrow gives its walking digit
// (present/arrow_keys.h) unless the arrows are turned off.
function pcPress(code, held) {
  const index = keyIndex.get(code);
  if (index === undefined) return -1;
  if (arrowsWalk) {
    const walk = Module._laia_arrow_as_walk(index);
    if (walk >= 0) return walk;
  }
  return Module._laia_pc_key_press(index, held);
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen?.();
  } else {
    // On a touch device the whole page, so the on-screen keys stay at hand.
    (hasTouch ? document.body : monitor).requestFullscreen?.().catch(() => {});
  }
  canvas.focus();
}

// Keys that closed a card: their repeats, while held, do not reach the game either.
const swallowed = new Set();

window.addEventListener('keydown', (event) => {
  if (page.status !== null) {
    // The end card's Play again.
    if ((event.code === 'Enter' || event.code === 'NumpadEnter') && !event.repeat && !event.altKey &&
        document.activeElement?.tagName !== 'BUTTON') {
      event.preventDefault();
      playAgain();
    }
    return;
  }
  if (!page.running) return;  // no program: the keys are the browser's
  if (event.repeat && swallowed.has(event.code)) {
    event.preventDefault();
    return;
  }
  const t = pageKey(event, (code) => pcPress(code, heldBits(event)));
  if (t.prevent) event.preventDefault();
  if (t.action === 'fullScreen') toggleFullScreen();
  if (t.action === 'help') toggleHelp();
  if (t.action === 'press') {
    if (page.card !== null) swallowed.add(event.code);
    give(t.packed);
  }
});
window.addEventListener('keyup', (event) => swallowed.delete(event.code));

fullScreenButton.addEventListener('click', toggleFullScreen);
canvas.addEventListener('click', () => canvas.focus());
canvas.addEventListener('pointerdown', (event) => {
  canvas.focus();
  // A tap on the picture is "a key" that ends a pause and types nothing, as Shift alone.
  if (event.pointerType === 'touch' && page.running && page.status === null) {
    event.preventDefault();
    give(0);
  }
});
canvas.focus();

// The on-screen keys, shown only where the device has touch: each press is the key of its
// data-code going down alone.
document.body.classList.toggle('touch', hasTouch);
for (const button of document.querySelectorAll('#touch button')) {
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();  // no focus, no text selection, no double-tap zoom
    if (!page.running || page.status !== null) return;
    const packed = pcPress(button.dataset.code, 0);
    if (packed >= 0) give(packed);
  });
  button.addEventListener('contextmenu', (event) => event.preventDefault());
}

// ---- Game pads --------------------------------------------------------------------------

// The browser's Gamepad API, read once per display refresh: each button of the standard
// layout does what the program's table says (present/game_pad.h), the d-pad and the left
// stick walk through the program's PadWalker, one per pad.
const PAD_KEY = 1;
const PAD_WALK = 2;
const PAD_HELP = 3;
const pads = [null, null, null, null];  // per pad: the buttons held at the last look

function padButtonHeld(button, index) {
  if (!button) return false;
  // The triggers are analogue: pressed beyond the program's share of their travel.
  if (index === 6 || index === 7) return button.value >= Module._laia_pad_trigger_pressed();
  return button.pressed;
}

function readPad(index, pad, now) {
  const held = pads[index] ?? new Array(Module._laia_pad_button_count()).fill(false);
  pads[index] = held;
  for (let b = 0; b < held.length; ++b) {
    const down = padButtonHeld(pad.buttons[b], b);
    if (down === held[b]) continue;
    held[b] = down;
    if (page.status !== null) {
      if (down && b === 0) playAgain();  // A: the end card's Play again
      continue;
    }
    const action = Module._laia_pad_action(b);
    if (action === PAD_HELP) {
      if (down) toggleHelp();
    } else if (action === PAD_WALK) {
      const key = Module._laia_pad_walk_button(index, b, down ? 1 : 0, now);
      if (down && page.card !== null) {
        Module._laia_pad_walk_release(index);
        closeCard();
      } else if (key >= 0) {
        give(key);
      }
    } else if (action === PAD_KEY && down) {
      const key = Module._laia_pad_key(b);
      if (key >= 0) give(key);
    }
  }
  if (page.status !== null) return;
  const key = Module._laia_pad_walk_stick(index, pad.axes[0] ?? 0, pad.axes[1] ?? 0, now);
  if (key >= 0) {
    if (page.card !== null) {
      Module._laia_pad_walk_release(index);
      closeCard();
    } else {
      give(key);
    }
  }
  for (let step = Module._laia_pad_walk_repeat(index, now); step >= 0; step = Module._laia_pad_walk_repeat(index, now)) {
    give(step);
  }
}

function readPads() {
  requestAnimationFrame(readPads);
  if (!page.running || typeof navigator.getGamepads !== 'function') return;
  const now = performance.now() / 1000;
  const all = navigator.getGamepads() ?? [];
  for (let i = 0; i < pads.length; ++i) {
    const pad = all[i];
    if (pad && pad.connected && pad.mapping === 'standard') {
      readPad(i, pad, now);
    } else if (pads[i] !== null) {
      pads[i] = null;  // unplugged: nothing is held any more
      Module._laia_pad_walk_release(i);
    }
  }
}
requestAnimationFrame(readPads);

// ---- Loading and the program ------------------------------------------------------------

// The program's files, fetched here so that the page can show their bytes coming in and
// name the one that failed. Fetched once; Play again starts a new machine from them, Retry
// fetches them all again.
const FILES = ['laia.wasm', 'laia.data'];
// A file that sends no byte for this long has stalled (a test may shorten it).
const STALL_SECONDS = test.stallSeconds ?? 15;

class LoadError extends Error {}

const retryButton = document.getElementById('retry');

function showLoadFailure(message) {
  if (page.loadError !== null) return;  // the first failure is the one to tell
  page.loadError = message;
  loading.hidden = false;
  loading.classList.add('failed');
  loading.removeAttribute('aria-valuenow');
  loadingText.textContent = message;
  statusLine.textContent = message;
  retryButton.hidden = false;
}

// Fetches `name`, calling progress(name, received, total) as its bytes come in; a file that
// cannot be had, answers an error or stalls is a LoadError naming it. `fresh`: past any
// copy the browser keeps, for Retry. `given` up ends it: another file of the attempt failed.
async function fetchWithProgress(name, progress, fresh, given) {
  const controller = new AbortController();
  given.addEventListener('abort', () => controller.abort(), { once: true });
  let stalled = false;
  let timer = 0;
  const watch = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      stalled = true;
      controller.abort();
    }, STALL_SECONDS * 1000);
  };
  const stallError = () => new LoadError(`${name} could not be loaded: it stalled, no byte came for ${STALL_SECONDS} s.`);
  watch();
  try {
    let response;
    try {
      response = await fetch(name, { signal: controller.signal, cache: fresh ? 'reload' : 'default' });
    } catch {
      throw stalled ? stallError() : new LoadError(`${name} could not be loaded: the connection failed.`);
    }
    if (!response.ok) {
      throw new LoadError(`${name} could not be loaded (${response.status} ${response.statusText || 'error'}).`);
    }
    const total = Number(response.headers.get('content-length')) || 0;
    progress(name, 0, total);
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    for (;;) {
      watch();
      let chunk;
      try {
        chunk = await reader.read();
      } catch {
        throw stalled ? stallError() : new LoadError(`${name} could not be loaded: the connection broke off.`);
      }
      if (chunk.done) break;
      parts.push(chunk.value);
      received += chunk.value.length;
      progress(name, received, total);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes.buffer;
  } finally {
    clearTimeout(timer);
  }
}

// Runs laia.js, which defines createLaia. Fetched like the other files, so that a stall or
// an error names it too.
function runProgramScript(bytes) {
  try {
    (0, eval)(new TextDecoder().decode(bytes));  // global: it defines createLaia
  } catch (e) {
    throw new LoadError(`laia.js is damaged and could not be run (${e.message}).`);
  }
  if (typeof globalThis.createLaia !== 'function') {
    throw new LoadError('laia.js is damaged: it does not define the program.');
  }
}

// Loads the files for attempt number `attempt`; once one fails, the others are given up,
// and whatever of them still comes in no longer reaches the bar.
async function loadFiles(fresh, attempt) {
  const seen = new Map();
  const given = new AbortController();
  const progress = (name, received, total) => {
    if (attempt !== loadCount) return;    // an earlier attempt's: Retry began a new one
    if (page.loadError !== null) return;  // another file failed: its message stays
    if (!FILES.includes(name)) return;    // laia.js is small: the bar counts the other two
    seen.set(name, { received, total });
    let got = 0;
    let all = 0;
    for (const s of seen.values()) {
      got += s.received;
      all += s.total;
    }
    const known = seen.size === FILES.length && [...seen.values()].every((s) => s.total > 0);
    const percent = known ? Math.min(100, Math.floor((got * 100) / all)) : 0;
    loadingBar.style.width = known ? `${percent}%` : '0';
    if (known) loading.setAttribute('aria-valuenow', String(percent));
    const kb = (n) => `${Math.round(n / 1024)} KB`;
    loadingText.textContent = known ? `Loading the game\u2026 ${kb(got)} of ${kb(all)}`
      : `Loading the game\u2026 ${kb(got)}`;
    page.loaded = { received: got, total: known ? all : null };
  };
  const [wasm, data, script] = await Promise.all(
    [...FILES, 'laia.js'].map((name) => fetchWithProgress(name, progress, fresh, given.signal)))
    .catch((e) => {
      given.abort();
      throw e;
    });
  runProgramScript(script);
  return { wasm, data };
}

let files = null;

// The program did not start: what laia.js said, with the files it starts from.
function startFailed(reason) {
  const detail = reason instanceof LoadError ? reason.message
    : `The game could not be started from laia.js, laia.wasm and laia.data: ${reason?.message ?? reason}.`;
  console.error(reason);
  showLoadFailure(detail);
}

// Starts the program on a new machine: a fresh instance of laia.wasm, with the pictures.
function startProgram() {
  page.reset();
  page.running = false;
  const module = {
    laiaPage: page,
    wasmBinary: files.wasm,
    // `size` is the package's own length, from laia.js's list of the pictures in it: a
    // laia.data cut short or grown (or from another build) must not start the game.
    getPreloadedPackage: (name, size) => {
      if (files.data.byteLength !== size) {
        throw new LoadError(`laia.data is damaged: it holds ${files.data.byteLength} bytes where its ` +
          `package (named in laia.js) has ${size}.`);
      }
      return files.data;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      readKeyTable();
      page.running = true;
      loading.hidden = true;
      saveReplayButton.hidden = page.lockstep;
    },
    onAbort: (what) => {
      if (!page.running) {
        startFailed(new Error(`the program stopped before it began (${what})`));
      } else if (page.status === null) {
        page.ended(-1);
      }
    },
  };
  globalThis.Module = module;
  // A start that fails, at once or later, names what failed.
  Promise.resolve().then(() => globalThis.createLaia(module)).catch((e) => {
    if (!page.running) startFailed(e);
  });
}

// Loads the files (again, past the browser's copies, for Retry) and starts the game.
let loadCount = 0;
async function loadAndStart() {
  loadCount += 1;
  const attempt = loadCount;
  page.loadError = null;
  retryButton.hidden = true;
  loading.hidden = false;
  loading.classList.remove('failed');
  loadingText.textContent = 'Loading\u2026';
  loadingBar.style.width = '0';
  statusLine.textContent = '';
  try {
    files = await loadFiles(attempt > 1, attempt);
    startProgram();
  } catch (e) {
    if (attempt !== loadCount) return;  // a newer attempt tells its own story
    files = null;
    showLoadFailure(e instanceof LoadError ? e.message : `The game could not be loaded: ${e.message}`);
  }
}

retryButton.addEventListener('click', () => {
  if (page.loadError === null || globalThis.laiaPageFileFailed) return;  // index.html's own Retry
  loadAndStart();
});

// Save replay: the game so far as a key script file, for a bug report (laia-run replays it
// screen for screen).
saveReplayButton.addEventListener('click', () => {
  const script = page.replay();
  if (script === '') return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([script], { type: 'text/plain' }));
  const stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-');
  link.download = `laia-replay-${stamp}.txt`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  canvas.focus();
});

function playAgain() {
  if (page.status === null || files === null) return;
  startProgram();
  canvas.focus();
}
for (const button of playAgainButtons) button.addEventListener('click', playAgain);

globalThis.laiaPage = page;
page.running = false;
page.loadError = null;
if (globalThis.laiaPageFileFailed) {
  // One of the page's own files (its style sheet) could not be had: index.html said so.
  page.loadError = globalThis.laiaPageFileFailed;
} else {
  loadAndStart();
}
