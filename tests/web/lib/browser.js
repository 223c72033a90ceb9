// Debian's chromium, headless, driven by playwright-core. No browser is ever downloaded.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.LAIA_CHROMIUM) return process.env.LAIA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH under this name
    }
  }
  throw new Error('chromium is not on PATH');
}

// A desktop: a mouse and a keyboard.
export const DESKTOP = { viewport: { width: 800, height: 640 } };
// A phone held upright and on its side: touch only.
export const PHONE_PORTRAIT = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
export const PHONE_LANDSCAPE = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

// Starts a fresh browser (playwright gives it a new profile of its own); resolves to
// { context, newContext(options), close() }: `context` is a desktop's.
export async function launch() {
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
  const context = await browser.newContext({ ...DESKTOP, acceptDownloads: true });
  return {
    context,
    newContext: (options) => browser.newContext({ acceptDownloads: true, ...options }),
    close: () => browser.close(),
  };
}
