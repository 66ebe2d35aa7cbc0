import { afterAll, beforeAll, it } from 'vitest';
import { openApp, openPage, type App } from './app';
let app: App;
beforeAll(async () => { app = await openApp(); await app.server.call('seed_demo_data'); });
afterAll(() => app?.close());
it('measures', async () => {
  const { page } = app;
  await page.setViewportSize({ width: 1600, height: 1000 });
  await openPage(page, 'Lots');
  await page.locator('tr[data-lot-id]').first().waitFor();
  const m = await page.evaluate(() => {
    const t = document.querySelector('[data-testid=lot-list] table')!;
    const ths = [...t.querySelectorAll('thead th')].map((th) => [th.textContent, Math.round(th.getBoundingClientRect().width)]);
    const box = t.parentElement!;
    return { ths, scroll: box.scrollWidth, client: box.clientWidth };
  });
  console.log(JSON.stringify(m));
});
