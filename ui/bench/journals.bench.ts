// How quickly the Journals sheet becomes usable on large datasets, on the
// first visit. Each project named in CORVANE_BENCH_JOURNALS
// ("label=path,label=path") is opened through the page, which is timed:
//   open     choosing the project until the overview is painted, and the
//            longest stretch the page was busy meanwhile (its longest task);
// then these are timed from the action to the first frame painted after it,
// on the sheet's first visit (CORVANE_BENCH_RUNS further visits, default 2,
// give the best of the repeats beside it):
//   switch  pressing the Journals tab until its table is painted;
//   search  typing a search until the narrowed table is painted;
//   sort    choosing "Journal A–Z" until the new order is painted;
//   end     scrolling to the foot of the page until the last row is painted.
// The figures go to CORVANE_BENCH_RESULT as JSON lines.
import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { appendFileSync } from 'node:fs';
import { openPage, queueDialogAnswers } from '../e2e/support';

const projects = (process.env.CORVANE_BENCH_JOURNALS ?? '')
  .split(',')
  .filter((entry) => entry.includes('='))
  .map((entry) => {
    const at = entry.indexOf('=');
    return { label: entry.slice(0, at), path: entry.slice(at + 1) };
  });
const repeats = Number(process.env.CORVANE_BENCH_RUNS ?? 2);
const result = process.env.CORVANE_BENCH_RESULT ?? '';

test.setTimeout(30 * 60_000);

// Runs in the page: the action, then frames until the condition holds, then
// the frame that paints it. Milliseconds from the action.
async function timed(page: Page, action: string, until: string, arg = ''): Promise<number> {
  return page.evaluate(
    async ({ action, until, arg }) => {
      const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
      const painted = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      const sheet = () => document.querySelector('.journals-page');
      const rows = () => Array.from(document.querySelectorAll<HTMLElement>('.journals-table tbody tr.expandable-row'));
      const names = () => rows().map((row) => row.querySelector('.journal-name')?.textContent ?? '');
      const actions: Record<string, () => void> = {
        switch: () => {
          const tab = Array.from(document.querySelectorAll<HTMLElement>('[role="tab"]')).find((t) =>
            t.textContent?.startsWith('Journals'),
          );
          tab!.click();
        },
        search: () => {
          const input = sheet()!.querySelector<HTMLInputElement>('input[type="search"]')!;
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, arg);
          input.dispatchEvent(new Event('input', { bubbles: true }));
        },
        sort: () => {
          const select = sheet()!.querySelector<HTMLSelectElement>('select[aria-label="Sort"]')!;
          select.value = 'name';
          select.dispatchEvent(new Event('change', { bubbles: true }));
        },
        end: () => window.scrollTo(0, document.documentElement.scrollHeight),
      };
      const before = names()[0];
      const lastRowShown = () => {
        const all = document.querySelectorAll<HTMLElement>('.journals-table tbody tr');
        const last = all[all.length - 1];
        return !!last && last.classList.contains('expandable-row') && last.getBoundingClientRect().bottom <= innerHeight;
      };
      const conditions: Record<string, () => boolean> = {
        switch: () => rows().length > 0,
        search: () => names().length > 0 && names().every((name) => name.toLowerCase().includes(arg)),
        sort: () => names().length > 0 && names()[0] !== before,
        end: lastRowShown,
      };
      const start = performance.now();
      actions[action]();
      for (let i = 0; i < 600 && !conditions[until](); i++) {
        await frame();
        // Rows measured on the way can lengthen the page: keep at its foot.
        if (action === 'end') window.scrollTo(0, document.documentElement.scrollHeight);
      }
      if (!conditions[until]()) throw new Error(`${until}: the table never showed the expected rows`);
      await painted();
      return performance.now() - start;
    },
    { action, until, arg },
  );
}

// Opens the project through the top bar and times it in the page: from the
// click until the top bar shows the project, with the longest task the page
// ran meanwhile.
async function timedOpen(page: Page, request: APIRequestContext, path: string, name: string) {
  await page.evaluate(() => {
    const w = window as unknown as { benchLongest: number; benchObserver?: PerformanceObserver };
    w.benchLongest = 0;
    w.benchObserver?.disconnect();
    w.benchObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.benchLongest = Math.max(w.benchLongest, entry.duration);
    });
    w.benchObserver.observe({ type: 'longtask' });
  });
  await queueDialogAnswers(request, [path]);
  // Pressed and waited for by the page itself: Playwright's locators would
  // run their own queries in the page meanwhile, and their stretches would
  // be counted as the page's.
  const start = await page.evaluate(() => {
    const start = performance.now();
    Array.from(document.querySelectorAll<HTMLElement>('.topbar button'))
      .find((button) => button.textContent?.trim() === 'Open project')!
      .click();
    return start;
  });
  await page.waitForFunction((name) => document.querySelector('.switcher-title')?.textContent === name, name, {
    polling: 'raf',
    timeout: 10 * 60_000,
  });
  return page.evaluate(async (start) => {
    await new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const w = window as unknown as { benchLongest: number; benchObserver?: PerformanceObserver };
    for (const entry of w.benchObserver?.takeRecords() ?? []) w.benchLongest = Math.max(w.benchLongest, entry.duration);
    w.benchObserver?.disconnect();
    return { open: performance.now() - start, longest: w.benchLongest };
  }, start);
}

for (const project of projects) {
  test(`Journals sheet, ${project.label}`, async ({ page, request }) => {
    await openPage(page);
    const name = project.path.split('/').pop()!.replace(/\.corvane$/, '');
    const opened = await timedOpen(page, request, project.path, name);
    const first: Record<string, number> = {};
    const best: Record<string, number> = {};
    const keep = (name: string, ms: number, run: number) => {
      if (run === 0) first[name] = ms;
      else best[name] = Math.min(best[name] ?? Infinity, ms);
    };
    for (let run = 0; run <= repeats; run++) {
      if (run > 0) {
        await page.getByRole('tab', { name: 'Overview' }).click();
        await expect(page.locator('.journals-page')).toHaveCount(0);
      }
      await page.waitForTimeout(200);
      keep('switch', await timed(page, 'switch', 'switch'), run);
      await page.waitForTimeout(200);
      keep('search', await timed(page, 'search', 'search', 'jus'), run);
      await timed(page, 'search', 'switch', '');
      await page.waitForTimeout(200);
      keep('sort', await timed(page, 'sort', 'sort'), run);
      await page.waitForTimeout(200);
      keep('end', await timed(page, 'end', 'end'), run);
      await page.evaluate(() => window.scrollTo(0, 0));
    }
    const journals = await page.evaluate(() => {
      const tab = Array.from(document.querySelectorAll('[role="tab"]')).find((t) => t.textContent?.startsWith('Journals'));
      return tab?.querySelector('.tab-badge')?.textContent ?? '';
    });
    const line = { label: project.label, tabCount: journals, repeats, ...opened, first, best };
    console.log(JSON.stringify(line));
    if (result) appendFileSync(result, JSON.stringify(line) + '\n');
  });
}
