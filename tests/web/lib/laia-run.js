// The headless runner's view of the same keys: its screenshot, state and how it stopped.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { readIndexedPng } from './png.js';

const run = promisify(execFile);

const readState = async (path) => Object.fromEntries((await readFile(path, 'utf8')).trim()
  .split('\n').map((l) => l.split('=')));

// One run of `laiaRun` in `pictures` with the key script `tokens` (an array) and the start
// clock: its stop word, screenshot, state and transcript, and with `checkpoints` also, for
// every K, what the runner would have written with only the first K tokens (laia-run
// --checkpoints) as at(K) => { stop, screen, state } (undefined past the tokens it used).
async function runOnce(laiaRun, pictures, tokens, clock, checkpoints, maxSeconds) {
  const dir = await mkdtemp(join(tmpdir(), 'laia-run-'));
  try {
    const keys = join(dir, 'keys.txt');
    await writeFile(keys, tokens.join('\n') + '\n');
    const points = join(dir, 'checkpoints');
    const shot = join(dir, 'screen.png');
    const state = join(dir, 'state.txt');
    const transcript = join(dir, 'transcript.txt');
    const args = ['--dir', pictures, '--keys', keys, '--clock', clock, '--screenshot', shot,
      '--state', state, '--transcript', transcript];
    if (checkpoints) args.push('--checkpoints', points);
    if (maxSeconds !== undefined) args.push('--max-seconds', maxSeconds.toFixed(2));
    let stop;
    try {
      const { stdout } = await run(laiaRun, args, { maxBuffer: 1 << 20 });
      stop = stdout.trim();
    } catch (e) {
      // Stopped at --max-seconds: its own exit status, 3, and the word timeout.
      if (maxSeconds === undefined || e.code !== 3 || e.stdout?.trim() !== 'timeout') {
        throw new Error(`laia-run failed: ${e.stderr || e.message}`);
      }
      stop = 'timeout';
    }
    const result = {
      stop,
      screen: readIndexedPng(await readFile(shot)),
      state: await readState(state),
      transcript: (await readFile(transcript, 'utf8')).trim().split('\n'),
    };
    if (checkpoints) {
      const list = (await readFile(join(points, 'checkpoints.txt'), 'utf8')).trim().split('\n')
        .map((l) => l.split(' '));
      const atK = new Map();
      for (const [k, word] of list) {
        atK.set(Number(k), {
          stop: word,
          screen: readIndexedPng(await readFile(join(points, `${k}-screen.png`))),
          state: await readState(join(points, `${k}-state.txt`)),
        });
      }
      result.at = async (k) => atK.get(k);
    }
    return result;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Runs `laiaRun` in `pictures` with the key script `tokens` (an array) and the start clock.
// `maxSeconds`: the runner stops after that much of its clock, wherever the game is.
export async function headless(laiaRun, pictures, tokens, clock = '12:00:00.00', maxSeconds = undefined) {
  return runOnce(laiaRun, pictures, tokens, clock, false, maxSeconds);
}

// The same run, with every shorter script's checkpoint from it (see runOnce).
export async function headlessWithCheckpoints(laiaRun, pictures, tokens, clock = '12:00:00.00') {
  return runOnce(laiaRun, pictures, tokens, clock, true);
}

// Reads a key script file: its tokens, without the comments.
export async function readKeyScript(path) {
  const text = await readFile(path, 'utf8');
  return text.split('\n').flatMap((line) => line.replace(/#.*/, '').split(/\s+/)).filter((t) => t !== '');
}

