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
