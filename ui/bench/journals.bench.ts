// How quickly the Journals sheet becomes usable on large datasets. Each
// project named in CORVANE_BENCH_JOURNALS ("label=path,label=path") is opened
// through the page, and these are timed from the action to the first frame
// painted after it, the best of CORVANE_BENCH_RUNS runs (default 3):
//   switch  pressing the Journals tab until its table is painted;
//   search  typing a search until the narrowed table is painted;
//   sort    choosing "Journal A–Z" until the new order is painted;
//   end     scrolling to the foot of the page until the last row is painted.
// The figures go to CORVANE_BENCH_RESULT as JSON lines.
import { expect, test, type Page } from '@playwright/test';
import { appendFileSync } from 'node:fs';
import { openPage } from '../e2e/support';
import { openInPage } from '../e2e/workspace';

const projects = (process.env.CORVANE_BENCH_JOURNALS ?? '')
  .split(',')
  .filter((entry) => entry.includes('='))
  .map((entry) => {
    const at = entry.indexOf('=');
    return { label: entry.slice(0, at), path: entry.slice(at + 1) };
  });
const runs = Number(process.env.CORVANE_BENCH_RUNS ?? 3);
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

for (const project of projects) {
  test(`Journals sheet, ${project.label}`, async ({ page, request }) => {
    await openPage(page);
    await openInPage(page, request, project.path, project.path.split('/').pop()!.replace(/\.corvane$/, ''));
    const best: Record<string, number> = {};
    const keep = (name: string, ms: number) => (best[name] = Math.min(best[name] ?? Infinity, ms));
    for (let run = 0; run < runs; run++) {
      await page.getByRole('tab', { name: 'Overview' }).click();
      await expect(page.locator('.journals-page')).toHaveCount(0);
      await page.waitForTimeout(200);
      keep('switch', await timed(page, 'switch', 'switch'));
      await page.waitForTimeout(200);
      keep('search', await timed(page, 'search', 'search', 'jus'));
      await timed(page, 'search', 'switch', '');
      await page.waitForTimeout(200);
      keep('sort', await timed(page, 'sort', 'sort'));
      await page.waitForTimeout(200);
      keep('end', await timed(page, 'end', 'end'));
      await page.evaluate(() => window.scrollTo(0, 0));
    }
    const journals = await page.evaluate(() => {
      const tab = Array.from(document.querySelectorAll('[role="tab"]')).find((t) => t.textContent?.startsWith('Journals'));
      return tab?.querySelector('.tab-badge')?.textContent ?? '';
    });
    const line = { label: project.label, tabCount: journals, runs, ...best };
    console.log(JSON.stringify(line));
    if (result) appendFileSync(result, JSON.stringify(line) + '\n');
  });
}
