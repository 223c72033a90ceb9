// The headless runner's view of the same keys: its screenshot, state and how it stopped.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { readIndexedPng } from './png.js';

const run = promisify(execFile);

// Runs `laiaRun` in `pictures` with the key script `tokens` (an array) and the start clock.
export async function headless(laiaRun, pictures, tokens, clock = '12:00:00.00') {
  const dir = await mkdtemp(join(tmpdir(), 'laia-run-'));
  try {
    const keys = join(dir, 'keys.txt');
    await writeFile(keys, tokens.join('\n') + '\n');
    const shot = join(dir, 'screen.png');
    const state = join(dir, 'state.txt');
    const transcript = join(dir, 'transcript.txt');
    let stop;
    try {
      const { stdout } = await run(laiaRun, ['--dir', pictures, '--keys', keys, '--clock', clock,
        '--screenshot', shot, '--state', state, '--transcript', transcript]);
      stop = stdout.trim();
    } catch (e) {
      throw new Error(`laia-run failed: ${e.stderr || e.message}`);
    }
    return {
      stop,
      screen: readIndexedPng(await readFile(shot)),
      state: Object.fromEntries((await readFile(state, 'utf8')).trim().split('\n').map((l) => l.split('='))),
      transcript: (await readFile(transcript, 'utf8')).trim().split('\n'),
    };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Reads a key script file: its tokens, without the comments.
export async function readKeyScript(path) {
  const text = await readFile(path, 'utf8');
  return text.split('\n').flatMap((line) => line.replace(/#.*/, '').split(/\s+/)).filter((t) => t !== '');
}

// One run of `laiaRun` with the whole of `tokens` that also gives, for every K, what the
// runner would have written with only the first K tokens (laia-run --checkpoints): resolves
// to { stop, screen, state, transcript, at(K) }, where at(K) resolves to { stop, screen,
// state } (undefined for a K past the tokens the run used).
export async function headlessWithCheckpoints(laiaRun, pictures, tokens, clock = '12:00:00.00') {
  const dir = await mkdtemp(join(tmpdir(), 'laia-run-'));
  try {
    const keys = join(dir, 'keys.txt');
    await writeFile(keys, tokens.join('\n') + '\n');
    const points = join(dir, 'checkpoints');
    const shot = join(dir, 'screen.png');
    const state = join(dir, 'state.txt');
    const transcript = join(dir, 'transcript.txt');
    let stop;
    try {
      const { stdout } = await run(laiaRun, ['--dir', pictures, '--keys', keys, '--clock', clock,
        '--checkpoints', points, '--screenshot', shot, '--state', state, '--transcript', transcript],
      { maxBuffer: 1 << 20 });
      stop = stdout.trim();
    } catch (e) {
      throw new Error(`laia-run failed: ${e.stderr || e.message}`);
    }
    const readState = async (path) => Object.fromEntries((await readFile(path, 'utf8')).trim().split('\n')
      .map((l) => l.split('=')));
    const list = (await readFile(join(points, 'checkpoints.txt'), 'utf8')).trim().split('\n')
      .map((l) => l.split(' '));
    const checkpoints = new Map();
    for (const [k, word] of list) {
      checkpoints.set(Number(k), {
        stop: word,
        screen: readIndexedPng(await readFile(join(points, `${k}-screen.png`))),
        state: await readState(join(points, `${k}-state.txt`)),
      });
    }
    return {
      stop,
      screen: readIndexedPng(await readFile(shot)),
      state: await readState(state),
      transcript: (await readFile(transcript, 'utf8')).trim().split('\n'),
      at: async (k) => checkpoints.get(k),
    };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
