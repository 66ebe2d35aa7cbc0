// Renders logo.svg to the PNG files the interface serves (run by hand after editing the drawing):
//   node art/render-logo.mjs
import { chromium } from 'playwright-core';
import { copyFileSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const svg = readFileSync(join(here, 'logo.svg'), 'utf8');
const out = join(here, '..', 'public', 'assets', 'logo');

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 600, height: 420 } });
await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
await page.locator('svg').screenshot({ path: join(out, 'fenwara-logo.png'), omitBackground: true });
await browser.close();
copyFileSync(join(out, 'fenwara-logo.png'), join(out, 'fenwara-icon.png'));
