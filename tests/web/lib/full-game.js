// Plans a key script that plays the whole game from the first picture to the end on the
// headless runner, by asking laia-run after every key what the game waits for. It walks the
// trade chain (the cave, the man who wants a mirror, the man who lost the lamp, the
// fisherman, the hungry man, the finale tower); a conversation's pause is ended by the next
// step of the walk, any other pause by Shift alone (a tap on the page's screen), and every
// battle is won with the same commands. Every key is one of the page's on-screen keys.
//
// The plan takes a few minutes, so it is made once and kept as tests/web/full-game.keys;
// make it again when the game's rolls or pictures change (the page test says so):
//   node lib/full-game.js LAIA_RUN PICTURES > full-game.keys
import { pathToFileURL } from 'node:url';
import { headless } from './laia-run.js';

// Cells that do something when stepped on; a walk touches none but its goal.
const AVOID = [[11, 10], [20, 45], [10, 25], [10, 75], [23, 20], [15, 15], [5, 75], [5, 40],
  [15, 70], [24, 60], [21, 50], [21, 40], [15, 60], [10, 50], [20, 10], [5, 5], [8, 18],
  [18, 17], [18, 18], [18, 19], [8, 17], [8, 19], [7, 18], [15, 20]];
const STEPS = [['8', -1, 0], ['2', 1, 0], ['4', 0, -1], ['6', 0, 1]];

// The keys of a shortest walk from `from` to `to` inside the borders.
function route(from, to) {
  const key = ([r, c]) => `${r},${c}`;
  const blocked = (cell) => key(cell) !== key(to) &&
    (cell[0] < 2 || cell[0] > 28 || cell[1] < 2 || cell[1] > 79 || AVOID.some((a) => key(a) === key(cell)));
  const cameFrom = new Map([[key(from), null]]);
  const open = [from];
  while (open.length > 0) {
    const cell = open.shift();
    if (key(cell) === key(to)) break;
    for (const [k, dr, dc] of STEPS) {
      const next = [cell[0] + dr, cell[1] + dc];
      if (blocked(next) || cameFrom.has(key(next))) continue;
      cameFrom.set(key(next), [cell, k]);
      open.push(next);
    }
  }
  const keys = [];
  for (let at = to; cameFrom.get(key(at)); at = cameFrom.get(key(at))[0]) keys.unshift(cameFrom.get(key(at))[1]);
  return keys;
}

// The battle commands, one turn each. The field battle's enemy falls to the combo and two
// specials each; the tower's needs attacks beyond those, with the three healing drinks
// spread so that the companions never fall to 0 (each enemy answer costs both 200).
const FIELD_BATTLE = ['5', '3', '3', '4', '4'];
const TOWER_BATTLE = ['5', '3', '3', '4', '4', '6', '1', '2', '1', '2', '6', '1', '2', '1', '2',
  '6', '1', '2', '1', '2', '1', '2', '1', '2'];

// What the game waits for after the tokens so far, from the transcript's last events.
function waitingFor(r) {
  if (r.stop === 'ended') return 'ended';
  const events = r.transcript.filter((l) => !l.startsWith('text ') && !l.startsWith('message ') &&
    l !== 'mode 13h');  // the picture mode comes with its picture
  const last = events[events.length - 1];
  if (last.startsWith('pause')) {
    const picture = [...events].reverse().find((l) => l.startsWith('picture ') || l.startsWith('mode '));
    if (/^picture (talk1|talk2|ecave|etower1)\.gif$/.test(picture)) return 'conversation';
    if (picture === 'mode 12h') return 'conversation';  // a message on the world screen
    return 'pause';
  }
  if (last === 'picture batt1.gif' || last.startsWith('input ')) return 'command';
  return 'poll';
}

// Resolves to the tokens; throws when they do not bring the game to its last picture.
export async function planFullGame(laiaRun, pictures, clock = '12:00:00.00') {
  const tokens = Array(10).fill('Shift');
  let reference = await headless(laiaRun, pictures, tokens, clock);
  async function push(...more) {
    tokens.push(...more);
    reference = await headless(laiaRun, pictures, tokens, clock);
    return waitingFor(reference);
  }

  // Fights until the game is back at the world screen (or in the finale's next picture).
  let battleTurn = 0;
  let towerPlan = null;
  async function settle(state) {
    for (;;) {
      if (state === 'command') {
        const plan = towerPlan ?? FIELD_BATTLE;
        const command = battleTurn < plan.length ? plan[battleTurn] : '1';
        battleTurn += 1;
        state = await push(command, 'Enter');
      } else if (state === 'pause') {
        state = await push('Shift');
      } else {
        return state;
      }
    }
  }

  let at = [20, 20];
  const goals = [[10, 50], [20, 10], [23, 20], [10, 25], [20, 45], [11, 10]];
  for (const goal of goals) {
    for (;;) {
      const keys = route(at, goal);
      if (keys.length === 0) break;
      battleTurn = 0;
      if (goal === goals.at(-1) && keys.length === 1) towerPlan = TOWER_BATTLE;
      const state = await settle(await push(keys[0]));
      at = [Number(reference.state.playerRow), Number(reference.state.playerCol)];
      if (state === 'ended' || state === 'conversation') break;
    }
    if (waitingFor(reference) === 'ended') break;
  }
  if (reference.stop !== 'ended' || !reference.transcript.includes('picture tt4.gif')) {
    throw new Error('the script does not play the game to its end');
  }
  return tokens;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const tokens = await planFullGame(process.argv[2], process.argv[3]);
  console.log('# The whole game, its battles won (made by lib/full-game.js; start clock 12:00:00.00)');
  for (let i = 0; i < tokens.length; i += 20) console.log(tokens.slice(i, i + 20).join(' '));
}
