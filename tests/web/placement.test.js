// Where the picture lands on the canvas, and how it is scaled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { placeImage } from '../../src/programs/web/site/placement.js';

test('the picture fills the largest 4:3 rectangle, centred', () => {
  const cases = [
    // canvas, screen, placement
    [[640, 480], [640, 480], { x: 0, y: 0, w: 640, h: 480, factor: 1, exact: true }],
    [[1280, 960], [640, 480], { x: 0, y: 0, w: 1280, h: 960, factor: 2, exact: true }],
    [[1920, 1080], [640, 480], { x: 240, y: 0, w: 1440, h: 1080, factor: 3, exact: false }],
    [[800, 610], [640, 480], { x: 0, y: 5, w: 800, h: 600, factor: 2, exact: false }],
    [[1920, 1080], [320, 200], { x: 240, y: 0, w: 1440, h: 1080, factor: 6, exact: false }],
    [[1280, 960], [320, 200], { x: 0, y: 0, w: 1280, h: 960, factor: 5, exact: false }],
    [[641, 481], [640, 480], { x: 0, y: 0, w: 640, h: 480, factor: 1, exact: true }],
    [[643, 483], [640, 480], { x: 1, y: 1, w: 640, h: 480, factor: 1, exact: true }],
    [[320, 240], [640, 480], { x: 0, y: 0, w: 320, h: 240, factor: 1, exact: false }],
    [[1280, 960], [640, 400], { x: 0, y: 0, w: 1280, h: 960, factor: 3, exact: false }],
  ];
  for (const [[ow, oh], [sw, sh], want] of cases) {
    assert.deepEqual(placeImage(ow, oh, sw, sh), want, `${ow}x${oh} for ${sw}x${sh}`);
  }
});

test('a blown-up picture always covers the rectangle, so the smooth step only shrinks', () => {
  for (const [sw, sh] of [[640, 480], [320, 200], [640, 400]]) {
    for (let ow = 4; ow < 2000; ow += 37) {
      for (const oh of [3, 200, 479, 767, 1080, 1601]) {
        const p = placeImage(ow, oh, sw, sh);
        assert.equal(p.w * 3, p.h * 4);
        assert.ok(p.w <= ow && p.h <= oh);
        assert.ok(p.x >= 0 && p.y >= 0 && p.x + p.w <= ow && p.y + p.h <= oh);
        if (p.w > 0 && p.factor > 1) {
          assert.ok(sw * p.factor >= p.w && sh * p.factor >= p.h);
          assert.ok(sw * (p.factor - 1) < p.w || sh * (p.factor - 1) < p.h, 'smallest factor');
        }
      }
    }
  }
});

test('a canvas smaller than 4x3 shows nothing', () => {
  assert.deepEqual(placeImage(3, 100, 640, 480), { x: 1, y: 50, w: 0, h: 0, factor: 1, exact: false });
});
