import { expect, test, type Locator, type Page } from '@playwright/test';
import { rmSync } from 'node:fs';
import { PAPERS_CSV, makeProject, openInPage, qualityPanel, screen, showSheet, tempFolder } from './projects';
import { papersCsv } from './workspace';
import { openPage, removeRecentFile, resetBridge } from './support';

// Working the workspace from the keyboard alone: rows and figure boxes that
// open something, a ring round every focused control, and no focused control
// left under the top bar or the tab strip.

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const HEADER = 'Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document';

// n papers, each in a journal of its own that no list rates.
function journalsCsv(n: number): string {
  const rows = Array.from({ length: n }, (_, i) => {
    const k = String(i + 1).padStart(3, '0');
    return `"Author ${k}",Paper ${k},2020,Journal of Topic ${k},1,10.7/${k},,Article,English`;
  });
  return [HEADER, ...rows].join('\n');
}

// n papers, each followed by a copy with the same DOI: n removed duplicates.
function ledgerCsv(n: number): string {
  const rows = Array.from({ length: n }, (_, i) => {
    const k = String(i + 1).padStart(3, '0');
    return [
      `"Author ${k}",Paper ${k},2020,Journal A,1,10.8/${k},,Article,English`,
      `"Author ${k}",Paper ${k} copy,2020,Journal A,1,10.8/${k},,Article,English`,
    ];
  });
  return [HEADER, ...rows.flat()].join('\n');
}

const focused = (page: Page) => page.locator(':focus');

// Presses Tab until the control matching `target` has the focus.
async function tabTo(page: Page, target: string, limit = 80) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((selector) => document.activeElement?.matches(selector) ?? false, target)) return;
  }
  throw new Error(`no ${target} within ${limit} presses`);
}

interface Ring {
  what: string;
  // Width and style of the ring, on the control or on the box round it.
  ring: string;
  contrast: number;
  // The element whose edge cuts the ring, if any.
  clippedBy: string;
  // How far the ring reaches under the top bar and under the tab strip.
  underTop: number;
  underTabs: number;
}

// The ring of the focused control as the page draws it, measured against
// what lies behind it and every box that could cut it off.
function focusedRing(page: Page): Promise<Ring | null> {
  return page.evaluate(() => {
    const control = document.activeElement;
    if (!control || control === document.body) return null;
    const describe = (e: Element) => {
      const text = (e.getAttribute('aria-label') ?? e.textContent ?? '').trim().slice(0, 40);
      return `${e.tagName.toLowerCase()}.${String(e.getAttribute('class') ?? '').replace(/ /g, '.')} "${text}"`;
    };
    const outlined = (e: Element) => {
      const style = getComputedStyle(e);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    };
    const none = { what: describe(control), ring: 'none', contrast: 0, clippedBy: '', underTop: 0, underTabs: 0 };
    // The ring: the outline of the control or, for a field without a frame of
    // its own, of the box round it; a figure's box draws a ring of its own.
    let holder: Element | null = control;
    let width: number, reach: number, ringStyle: string, ringColourText: string;
    if (control instanceof SVGElement) {
      holder = control.querySelector('.focus-ring');
      if (!holder || getComputedStyle(holder).visibility !== 'visible') return none;
      const style = getComputedStyle(holder);
      width = parseFloat(style.strokeWidth);
      reach = width / 2;
      ringStyle = 'stroke';
      ringColourText = style.stroke;
    } else {
      for (let up = 0; holder && !outlined(holder) && up < 2; up++) holder = holder.parentElement;
      if (!holder || !outlined(holder)) return none;
      const style = getComputedStyle(holder);
      width = parseFloat(style.outlineWidth);
      reach = Math.max(0, parseFloat(style.outlineOffset) + width);
      ringStyle = style.outlineStyle;
      ringColourText = style.outlineColor;
    }

    type Rgba = [number, number, number, number];
    const parse = (text: string): Rgba => {
      const m = text.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/);
      if (!m) throw new Error(`unread colour ${text}`);
      return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
    };
    // What shows behind the ring: the holder's own background when the ring
    // lies inside it, else its ancestors', each laid over the one below.
    const layers: Rgba[] = [];
    for (let e: Element | null = reach > 0 ? holder.parentElement : holder; e; e = e.parentElement) {
      const colour = parse(getComputedStyle(e).backgroundColor);
      if (colour[3] > 0) layers.push(colour);
      if (colour[3] >= 1) break;
    }
    let behind: Rgba = [255, 255, 255, 1];
    for (const [r, g, b, a] of layers.reverse()) {
      behind = [r * a + behind[0] * (1 - a), g * a + behind[1] * (1 - a), b * a + behind[2] * (1 - a), 1];
    }
    const luminance = ([r, g, b]: Rgba) => {
      const channel = (v: number) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const ringColour = parse(ringColourText);
    const [light, dark] = [luminance(ringColour), luminance(behind)].sort((a, b) => b - a);
    const contrast = (light + 0.05) / (dark + 0.05);

    const box = holder.getBoundingClientRect();
    const outer = { left: box.left - reach, top: box.top - reach, right: box.right + reach, bottom: box.bottom + reach };
    const slack = 0.5;
    let clippedBy = '';
    const outside = (left: number, top: number, right: number, bottom: number) =>
      outer.left < left - slack || outer.top < top - slack || outer.right > right + slack || outer.bottom > bottom + slack;
    for (let e = holder.parentElement; e && e !== document.documentElement && clippedBy === ''; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const r = e.getBoundingClientRect();
      const left = r.left + e.clientLeft;
      const top = r.top + e.clientTop;
      if (outside(left, top, left + e.clientWidth, top + e.clientHeight)) clippedBy = describe(e);
    }
    if (clippedBy === '' && outside(0, 0, document.documentElement.clientWidth, innerHeight)) clippedBy = 'the window';

    // The bars cover what scrolls under them, not the bars themselves, the
    // sidebar or a dialog above it all.
    const onTop = holder.closest('.sidebar, .topbar, .sheet-tabs, [role="dialog"], dialog');
    const topBar = document.querySelector('.topbar')!.getBoundingClientRect();
    const tabs = document.querySelector('.sheet-tabs')!.getBoundingClientRect();
    return {
      what: describe(control),
      ring: `${width}px ${ringStyle}`,
      contrast: Math.round(contrast * 100) / 100,
      clippedBy,
      underTop: onTop ? 0 : Math.max(0, topBar.bottom - outer.top),
      underTabs: onTop ? 0 : Math.max(0, outer.bottom - tabs.top),
    };
  });
}

// Tabs through every control once (until the focus comes round to one it has
// seen), keeping those inside `scope`, and fails with every control whose
// ring is missing, faint, cut off or under a bar.
async function expectEveryRingWhole(page: Page, where: string, scope = 'body') {
  const seen: string[] = [];
  const faults: string[] = [];
  for (let press = 0; press < 250; press++) {
    await page.keyboard.press('Tab');
    const mark = await page.evaluate((selector) => {
      const e = document.activeElement as HTMLElement | null;
      if (!e || e === document.body || !e.closest(selector)) return '';
      if (!e.dataset.sweep) e.dataset.sweep = String(Math.random());
      return e.dataset.sweep;
    }, scope);
    if (mark === '') continue;
    if (seen.includes(mark)) break;
    seen.push(mark);
    const ring = (await focusedRing(page))!;
    const problems = [
      ring.ring === 'none' || parseFloat(ring.ring) < 2 ? `ring ${ring.ring}` : '',
      ring.contrast < 3 ? `contrast ${ring.contrast}:1` : '',
      ring.clippedBy !== '' ? `cut by ${ring.clippedBy}` : '',
      ring.underTop > 0 ? `${ring.underTop}px under the top bar` : '',
      ring.underTabs > 0 ? `${ring.underTabs}px under the tab strip` : '',
    ].filter((p) => p !== '');
    if (problems.length > 0) faults.push(`${ring.what}: ${problems.join(', ')}`);
  }
  expect(seen.length, `${where}: controls reached`).toBeGreaterThan(0);
  // Soft, so that one run reports the faults of every sheet and dialog.
  expect.soft(faults, `${where}: focused controls whose ring is not seen whole`).toEqual([]);
}

test('a journal row opens and closes its details with Enter and Space', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'KeyJournals', journalsCsv(3));
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyJournals');
  await showSheet(page, 'Journals');
  const table = page.locator('.journals-table');
  const rows = table.getByRole('button', { name: /^Journal of Topic/ });
  await expect(rows).toHaveCount(3);
  await expect(rows.first()).toHaveAttribute('aria-expanded', 'false');

  // The rows come right after the table's sort select.
  await page.getByRole('combobox', { name: 'Sort' }).focus();
  await page.keyboard.press('Tab');
  const first = table.getByRole('button', { name: /^Journal of Topic 001/ });
  await expect(first).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(first).toHaveAttribute('aria-expanded', 'true');
  const details = page.locator(`#${await first.getAttribute('aria-controls')}`);
  await expect(details).toHaveText('ISSN — · FT50 No · CiteScore — · SNIP — · SJR — · Publisher unknown');
  await expect(first).toBeFocused();
  await page.keyboard.press(' ');
  await expect(first).toHaveAttribute('aria-expanded', 'false');
  await expect(first).not.toHaveAttribute('aria-controls');
  await expect(table.locator('.expanded-detail')).toHaveCount(0);

  // Opening the next row closes the first, and the focus stays on the row
  // that was opened although it moves up a line.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  const second = table.getByRole('button', { name: /^Journal of Topic 002/ });
  await expect(second).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(second).toBeFocused();
  await expect(second).toHaveAttribute('aria-expanded', 'true');
  await expect(first).toHaveAttribute('aria-expanded', 'false');
  await expect(table.locator('.expanded-detail')).toHaveCount(1);
  // The details follow their row for a screen reader too.
  await expect(table.locator('tbody tr.expanded-detail')).toHaveAttribute('id', (await second.getAttribute('aria-controls'))!);
  expect(
    await table.locator('tbody tr.expanded-detail').evaluate((tr) => tr.previousElementSibling?.textContent),
  ).toContain('Journal of Topic 002');
});

// Page Down, pressed until the row is seen whole inside its box.
async function pageDownTo(page: Page, box: Locator, row: string) {
  const seen = () =>
    box.evaluate((element, selector) => {
      const shown = element.querySelector(selector)?.getBoundingClientRect();
      const frame = element.getBoundingClientRect();
      return !!shown && shown.top >= frame.top - 0.5 && shown.bottom <= frame.bottom + 0.5;
    }, row);
  for (let i = 0; i < 40 && !(await seen()); i++) await page.keyboard.press('PageDown');
  await expect(box.locator(row)).toBeInViewport();
  expect(await seen()).toBe(true);
}

test('the papers and the decisions scroll in boxes that Tab reaches and Page Down scrolls to the end', async ({
  page,
  request,
}) => {
  // Sixty papers in a journal rated A*: every one is a decision of the run.
  const csv = papersCsv(60).replace(/,Journal \d,/g, ',Academy of Management Annals,');
  const projectPath = await makeProject(request, 'KeyBoxes', csv);
  await screen(request, projectPath, 'ABDC 2025 ≥ A');
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyBoxes');

  await showSheet(page, 'Papers');
  await page.locator('.papers-page').getByRole('combobox', { name: 'Sort' }).focus();
  await page.keyboard.press('Tab');
  const papers = page.getByRole('region', { name: 'Papers' });
  await expect(papers).toBeFocused();
  await expect(papers.getByRole('table', { name: 'Papers' })).toHaveAttribute('aria-rowcount', '51');
  await pageDownTo(page, papers, 'tr[aria-rowindex="51"] .paper-title');
  await expect(papers.locator('tr[aria-rowindex="51"] .paper-title')).toHaveText('Paper 050');
  await expect(papers).toBeFocused();

  await showSheet(page, 'Journals');
  await qualityPanel(page).locator('.results-toggle').click();
  await qualityPanel(page).getByRole('button', { name: 'Export all CSV' }).focus();
  await page.keyboard.press('Tab');
  const decisions = qualityPanel(page).getByRole('region', { name: /^Decisions — / });
  await expect(decisions).toBeFocused();
  await expect(decisions.getByRole('table', { name: /^Decisions — / })).toHaveAttribute('aria-rowcount', '61');
  await pageDownTo(page, decisions, 'tr[aria-rowindex="61"] strong');
  await expect(decisions.locator('tr[aria-rowindex="61"] strong')).toHaveText('Paper 060');
  await expect(decisions).toBeFocused();
});

test('a long journal table tells its size, and Tab and Shift+Tab reach its rows in order from either end', async ({
  page,
  request,
}) => {
  const projectPath = await makeProject(request, 'KeyLong', journalsCsv(306));
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyLong');
  await showSheet(page, 'Journals');
  const table = page.getByRole('table', { name: 'Journals' });
  // The header row and the 306 journals, each row with its place among them.
  await expect(table).toHaveAttribute('aria-rowcount', '307');
  await expect(table.locator('thead tr')).toHaveAttribute('aria-rowindex', '1');
  const row = (n: number) => page.getByRole('button', { name: new RegExp(`^Journal of Topic ${String(n).padStart(3, '0')}`) });
  await expect(table.locator('tr', { has: row(1) })).toHaveAttribute('aria-rowindex', '2');

  // Back from the sheet tabs: the last journal, then the one above it.
  await page.getByRole('tab', { name: /^Journals/ }).focus();
  await page.keyboard.press('Shift+Tab');
  await expect(row(306)).toBeFocused();
  await expect(row(306)).toBeInViewport();
  await expect(table.locator('tr', { has: row(306) })).toHaveAttribute('aria-rowindex', '307');
  await page.keyboard.press('Shift+Tab');
  await expect(row(305)).toBeFocused();

  // The focused row keeps its place in the Tab order while the page is
  // scrolled away from it: Tab goes on to the next row.
  await page.evaluate(() => window.scrollTo(0, 0));
  await expect(row(290)).toHaveCount(0);
  await expect(row(305)).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(row(306)).toBeFocused();

  // Forward from the toolbar, with the page scrolled halfway: the first row.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight / 2));
  await page.locator('.journal-card').getByRole('combobox', { name: 'Sort' }).focus();
  await page.keyboard.press('Tab');
  await expect(row(1)).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(row(2)).toBeFocused();
});

// The removed record of the pair holding the focus, or what the focused control says.
const focusedPair = (page: Page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    const pair = e?.closest('.ledger-pair');
    if (pair) return pair.querySelector('.removed strong')?.textContent;
    return e?.getAttribute('aria-label') ?? e?.getAttribute('placeholder') ?? e?.textContent;
  });

test('Tab and Shift+Tab walk every pair of a long ledger in order, wherever the page is scrolled', async ({
  page,
  request,
}) => {
  const folder = tempFolder('key-pairs');
  try {
    const projectPath = await makeProject(request, 'KeyPairs', ledgerCsv(60), folder);
    await openPage(page);
    await openInPage(page, request, projectPath, 'KeyPairs');
    await showSheet(page, 'Papers');
    await page.getByRole('button', { name: 'Removed duplicates (60)' }).click();
    const pairs = Array.from({ length: 60 }, (_, i) => `Paper ${String(i + 1).padStart(3, '0')} copy`);
    const search = page.getByPlaceholder('Search title, author, journal, DOI…');
    const scrollTo = (where: 'top' | 'bottom') =>
      page.evaluate((end) => window.scrollTo(0, end === 'top' ? 0 : document.documentElement.scrollHeight), where);
    // Presses `key` once per pair and once more, scrolling the page to the
    // other end halfway through: the walk goes on from the focused pair.
    const walk = async (key: string, away: 'top' | 'bottom') => {
      const seen = [];
      for (let i = 0; i <= pairs.length; i++) {
        if (i === pairs.length / 2) await scrollTo(away);
        await page.keyboard.press(key);
        seen.push(await focusedPair(page));
      }
      return seen;
    };

    // Back from the papers search below the ledger, with the page scrolled to
    // its top, where the pairs below the first few are not drawn: the last
    // pair comes first.
    await search.focus();
    await scrollTo('top');
    await expect(page.locator('.ledger-pair', { hasText: pairs[40] })).toHaveCount(0);
    expect(await walk('Shift+Tab', 'bottom')).toEqual([...pairs].reverse().concat('Hide removed duplicates'));

    // Forward from the button above the ledger, with the page at its bottom.
    await scrollTo('bottom');
    await expect(page.locator('.ledger-pair', { hasText: pairs[19] })).toHaveCount(0);
    expect(await walk('Tab', 'top')).toEqual([...pairs, 'Search title, author, journal, DOI…']);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the PRISMA boxes that open a sheet work from the keyboard', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'KeyFlow');
  await screen(request, projectPath, 'ABDC 2025 ≥ A');
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyFlow');
  await showSheet(page, 'PRISMA');
  const diagram = page.getByRole('group', { name: 'PRISMA 2020 flow diagram' });
  const buttons = diagram.getByRole('button');
  // Two boxes open Papers, two Journals, one Summary; the typed ones open nothing.
  await expect(buttons).toHaveCount(5);
  await expect(buttons.nth(2)).toHaveAccessibleName('Records screened n = 5 — open the Journals sheet');

  await tabTo(page, '.prisma-box[data-box="screened"]');
  await page.keyboard.press('Enter');
  await expect(page.locator('.journals-page')).toBeVisible();

  await showSheet(page, 'PRISMA');
  await tabTo(page, '.prisma-box[data-box="included"]');
  await page.keyboard.press(' ');
  await expect(page.locator('main')).toHaveAttribute('data-view', 'summary');
});

test('a focused control is never left under the top bar or the tab strip', async ({ page, request }) => {
  // Tab forward down a long ledger: each restore button stays above the tabs.
  const ledger = await makeProject(request, 'KeyLedger', ledgerCsv(24));
  await openPage(page);
  await openInPage(page, request, ledger, 'KeyLedger');
  await showSheet(page, 'Papers');
  await page.getByRole('button', { name: 'Removed duplicates (24)' }).click();
  await page.getByRole('button', { name: 'Hide removed duplicates' }).focus();
  for (let i = 0; i < 24; i++) {
    await page.keyboard.press('Tab');
    await expect(focused(page)).toHaveText('Not a duplicate — restore');
    const ring = (await focusedRing(page))!;
    expect([ring.underTop, ring.underTabs], `restore button ${i + 1}`).toEqual([0, 0]);
  }
  expect(await page.evaluate(() => window.scrollY)).toBeGreaterThan(0);

  // Shift+Tab up a long journal table back to "Apply filter to this project":
  // each control stays below the top bar.
  const journals = await makeProject(request, 'KeyTable', journalsCsv(40));
  await openInPage(page, request, journals, 'KeyTable');
  await showSheet(page, 'Journals');
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.getByRole('button', { name: /^Journal of Topic 040/ }).focus();
  const apply = qualityPanel(page).getByRole('button', { name: 'Apply filter to this project' });
  for (let i = 0; i < 60 && !(await apply.evaluate((b) => b === document.activeElement)); i++) {
    await page.keyboard.press('Shift+Tab');
    const ring = (await focusedRing(page))!;
    expect([ring.underTop, ring.underTabs], ring.what).toEqual([0, 0]);
  }
  await expect(apply).toBeFocused();
});

test('every control of every sheet and dialog shows a whole ring when focused', async ({ page, request }) => {
  // Enough papers that the papers table and the decisions scroll in their boxes.
  const csv = [PAPERS_CSV, ...journalsCsv(20).split('\n').slice(1)].join('\n');
  const projectPath = await makeProject(request, 'KeySweep', csv);
  await screen(request, projectPath, 'ABDC 2025 ≥ A');
  await openPage(page);
  await expectEveryRingWhole(page, 'Overview without a project');
  await openInPage(page, request, projectPath, 'KeySweep');
  await expectEveryRingWhole(page, 'Overview');

  await showSheet(page, 'Papers');
  await page.getByRole('button', { name: /^Removed duplicates/ }).click();
  await expectEveryRingWhole(page, 'Papers');

  await showSheet(page, 'Journals');
  await page.locator('.explainer summary').click();
  await page.locator('.journals-table .row-toggle').first().click();
  await qualityPanel(page).getByRole('button', { name: /^Review results/ }).click();
  await expect(qualityPanel(page).locator('.decisions-table tbody tr')).not.toHaveCount(0);
  // The selected decision tab "All" is dark: its ring must be light.
  await expectEveryRingWhole(page, 'Journals');

  await showSheet(page, 'PRISMA');
  await page.getByLabel('Include searches outside databases').check();
  await expectEveryRingWhole(page, 'PRISMA');
  await showSheet(page, 'Summary');
  await expect(page.locator('.summary-table').first()).toBeVisible();
  await expectEveryRingWhole(page, 'Summary');
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  await expectEveryRingWhole(page, 'Export');

  // The dialogs, opened from the keyboard.
  const dialogs: [string, string][] = [
    ['.switcher', 'Recent projects'],
    ['.sidebar .side-item:has-text("Settings")', 'Settings'],
    ['.sidebar .side-item:has-text("Import data")', 'Import'],
  ];
  for (const [opener, where] of dialogs) {
    await page.locator(opener).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('dialog')).toBeVisible();
    await expectEveryRingWhole(page, `${where} dialog`, '[role="dialog"], dialog');
    await page.getByRole('dialog').locator('.dialog-close').click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
  }
});
