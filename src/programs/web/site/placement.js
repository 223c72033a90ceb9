// Where the adapter's picture goes on the canvas. A VGA monitor shows every mode on the same
// 4:3 tube: 640x480 with square pixels, 320x200 and the 640x400 text mode with pixels 1.2
// times as tall as wide. The picture fills the largest 4n x 3n rectangle of the canvas,
// centred on black (the odd pixel, if any, right or below). To keep the pixels sharp and
// every row equally tall it is first blown up by the whole `factor` (nearest neighbour) for
// which it covers that rectangle, then brought down once, smoothly; `exact` says the blown-up
// picture is the rectangle itself, so no smoothing is needed.
export function placeImage(outWidth, outHeight, screenWidth, screenHeight) {
  const n = Math.max(0, Math.floor(Math.min(outWidth / 4, outHeight / 3)));
  const w = 4 * n;
  const h = 3 * n;
  const x = Math.floor((outWidth - w) / 2);
  const y = Math.floor((outHeight - h) / 2);
  if (n === 0 || screenWidth <= 0 || screenHeight <= 0) {
    return { x, y, w, h, factor: 1, exact: false };
  }
  const factor = Math.max(1, Math.ceil(Math.max(w / screenWidth, h / screenHeight)));
  const exact = screenWidth * factor === w && screenHeight * factor === h;
  return { x, y, w, h, factor, exact };
}
