import AxeBuilder from '@axe-core/playwright';
import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { renameSync } from 'node:fs';
import { join } from 'node:path';
import { PAPERS_CSV, makeProject, openInPage, qualityPanel, requireCommand, screen, showSheet, tempFolder } from './projects';
import { ipc, openPage, queueDialogAnswers, removeRecentFile, resetBridge } from './support';
import { SCOPUS_CSV, writeSource } from './workspace';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const BLOCKING = new Set(['serious', 'critical']);

// Each scan gets its own share of the test's time, so that a test's limit
// grows with the scans it makes rather than one limit for all of them.
const SCAN_BUDGET_MS = 30_000;

// Each serious or critical violation as a few lines: the rule, what it means,
// and every element it was found on with axe's own account of why. `within`
// limits the scan to the part of the page the test is about.
async function blockingViolations(page: Page, within?: string): Promise<string> {
  test.info().setTimeout(test.info().timeout + SCAN_BUDGET_MS);
  let axe = new AxeBuilder({ page }).withTags(TAGS);
  if (within) axe = axe.include(within);
  const results = await axe.analyze();
  return results.violations
    .filter((v) => BLOCKING.has(v.impact ?? ''))
    .map((v) =>
      [
        `${v.impact} ${v.id}: ${v.help}`,
        ...v.nodes.map((n) => `  ${n.target.join(' ')}\n    ${n.failureSummary?.replaceAll('\n', '\n    ')}`),
      ].join('\n'),
    )
    .join('\n');
}

async function expectAccessible(page: Page, where: string, within?: string) {
  expect(await blockingViolations(page, within), `axe on ${where}`).toBe('');
}

// The sheets are scanned within the main content and the dialogs within
// themselves; the frame around them (sidebar and top bar) is scanned with the
// Overview, under the settings dialog and at 720 px.
const MAIN = 'main.sheet-area';
const DIALOG = 'dialog.modal';

// Sixty more papers in a journal rated A*: the papers table and the
// decisions of the run then scroll in their boxes.
const MANY_PAPERS = Array.from(
  { length: 60 },
  (_, i) => `"Poe E.",Annals study ${i + 1},2023,Academy of Management Annals,2,10.2/${i},,Article,English`,
);

// A saved project with duplicates, journals on and off the lists, two
// screening runs, typed PRISMA figures and tables longer than their boxes,
// so that every part of each sheet has something to show.
async function fullProject(request: APIRequestContext, folder = tempFolder('a11y')) {
  const projectPath = await makeProject(request, 'Access', [PAPERS_CSV, ...MANY_PAPERS].join('\n'), folder);
  await requireCommand(request, 'save_prisma_report', {
    projectPath,
    reportJson: JSON.stringify({ registers: '3', sought: '5', notRetrieved: '1', assessed: '4', reason1: 'Not empirical', excluded1: '1' }),
  });
  await screen(request, projectPath, 'First run');
  return projectPath;
}

async function openFullProject(page: Page, request: APIRequestContext) {
  const projectPath = await fullProject(request);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Access');
}

test.describe('every sheet of an open project', () => {
  test('the Overview with its import details, and the frame around it', async ({ page, request }) => {
    await openFullProject(page, request);
    await page.locator('.details-toggle').click();
    await expect(page.locator('.overview-page .real-trend')).toBeVisible();
    await expectAccessible(page, 'the Overview with its import details');
  });

  test('the Papers sheet with its duplicates ledger', async ({ page, request }) => {
    await openFullProject(page, request);
    await showSheet(page, 'Papers');
    await page.locator('.ledger-toggle').click();
    await expect(page.getByRole('button', { name: 'Not a duplicate — restore' }).first()).toBeVisible();
    await expectAccessible(page, 'the Papers sheet with its duplicates ledger', MAIN);
  });

  test("the Journals sheet with its explainer, a journal's details and the screening decisions", async ({ page, request }) => {
    await openFullProject(page, request);
    await showSheet(page, 'Journals');
    await page.locator('.explainer summary').click();
    await page.locator('tr.expandable-row', { hasText: 'Academy of Management Annals' }).click();
    await expect(page.locator('.expanded-detail')).toHaveCount(1);
    await qualityPanel(page).locator('.results-toggle').click();
    await expect(qualityPanel(page).locator('.decisions-table tbody tr').first()).toBeVisible();
    await expectAccessible(page, "the Journals sheet with its explainer, a journal's details and the screening decisions", MAIN);
  });

  test('the PRISMA sheet', async ({ page, request }) => {
    await openFullProject(page, request);
    await showSheet(page, 'PRISMA');
    await page.getByLabel('Include searches outside databases').check();
    await expect(page.locator('.prisma-diagram [data-box="other-identified"]')).toBeVisible();
    await expect(page.getByRole('group', { name: 'PRISMA 2020 flow diagram' })).toHaveAccessibleDescription(
      [
        'Records identified from: Databases (n = 67) Registers (n = 3)',
        'Records identified from: Websites (n = —) Citation searching (n = —)',
        'Records removed before screening: Duplicates (n = 1) Other reasons (n = 1)',
        'Records screened n = 65',
        'Records excluded Journal quality (n = 3)',
        'Reports sought for retrieval n = 5',
        'Reports not retrieved n = 1',
        'Reports assessed for eligibility n = 4',
        'Reports excluded: Not empirical (n = 1) Reason 2 (n = —) Reason 3 (n = —)',
        'Reports assessed (other methods) n = —',
        'Studies included in review n = 3 Reports of included studies (n = —)',
      ].join(' '),
    );
    await expectAccessible(page, 'the PRISMA sheet', MAIN);
  });

  test('the Summary sheet', async ({ page, request }) => {
    await openFullProject(page, request);
    await showSheet(page, 'Summary');
    await expect(page.locator('.summary-page h1')).toHaveText('Summary');
    await expect(page.locator('.summary-page .chart-figure')).toHaveCount(3);
    await expectAccessible(page, 'the Summary sheet', MAIN);
  });

  test('the Export view', async ({ page, request }) => {
    await openFullProject(page, request);
    await page.locator('.side-item', { hasText: 'Export' }).click();
    await expect(page.locator('.export-page')).toBeVisible();
    await expectAccessible(page, 'the Export view', MAIN);
  });
});

// The edge of every field, select and search box against what lies on
// either side of it: the control's own fill and the first opaque background
// round it. Axe does not measure this.
async function faintControlEdges(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const rgb = (text: string) => (text.match(/[\d.]+/g) ?? []).map(Number);
    const luminance = ([r, g, b]: number[]) => {
      const channel = (v: number) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const ratio = (a: number[], b: number[]) => {
      const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (light + 0.05) / (dark + 0.05);
    };
    const opaque = (from: Element | null) => {
      for (let e = from; e; e = e.parentElement) {
        const colour = rgb(getComputedStyle(e).backgroundColor);
        if (colour.length === 3 || colour[3] === 1) return colour;
      }
      return [255, 255, 255];
    };
    const controls = document.querySelectorAll('select, input:not([type="checkbox"]):not(.search-box input), .search-box');
    return Array.from(controls)
      .filter((control) => !(control as HTMLInputElement).disabled && control.getClientRects().length > 0)
      .map((control) => {
        const edge = rgb(getComputedStyle(control).borderTopColor);
        const worst = Math.min(ratio(edge, opaque(control)), ratio(edge, opaque(control.parentElement)));
        return worst < 3 ? `${control.outerHTML.slice(0, 80)}: ${worst.toFixed(2)}:1` : '';
      })
      .filter((fault) => fault !== '');
  });
}

test('the edges of fields, selects and search boxes stand out 3:1', async ({ page, request }) => {
  const projectPath = await fullProject(request);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Access');
  const faults: string[] = [];
  for (const sheet of ['Papers', 'Journals', 'PRISMA'] as const) {
    await showSheet(page, sheet);
    if (sheet === 'Journals') {
      await qualityPanel(page).locator('.results-toggle').click();
      await expect(qualityPanel(page).getByRole('searchbox', { name: 'Search decisions' })).toBeVisible();
    }
    if (sheet === 'PRISMA') await expect(page.locator('.prisma-inputs input').first()).toBeVisible();
    faults.push(...(await faintControlEdges(page)));
  }
  expect(faults).toEqual([]);
});

test('the recent projects dialog with an available and a moved project', async ({ page, request }) => {
  const folder = tempFolder('a11y-recent');
  const moved = await makeProject(request, 'Moved away', undefined, folder);
  const staying = await makeProject(request, 'Staying', undefined, folder);
  await ipc(request, 'register_recent_project', { projectPath: moved });
  await ipc(request, 'register_recent_project', { projectPath: staying });
  renameSync(moved, join(folder, 'elsewhere.corvane'));
  await openPage(page);

  await page.locator('.switcher').click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.locator('.recent-row')).toHaveCount(2);
  await expectAccessible(page, 'the recent projects dialog with an available and a moved project', DIALOG);
});

test('the settings dialog over the frame without a project', async ({ page }) => {
  await openPage(page);
  await page.getByRole('button', { name: 'Open settings' }).click();
  await expect(page.getByRole('dialog').getByRole('heading', { name: 'Settings' })).toBeVisible();
  await expectAccessible(page, 'the settings dialog over the frame without a project');
});

test('the import studio at each step', async ({ page, request }) => {
  const folder = tempFolder('a11y-import');
  const source = writeSource(folder, 'scopus.csv', SCOPUS_CSV);
  const odd = writeSource(folder, 'odd.csv', 'Headline,Writers,When\nAlpha,Doe\nBeta,Roe,2021\n');
  const broken = writeSource(folder, 'empty.bib', 'nothing here\n');
  await openPage(page);
  const dialog = page.getByRole('dialog');
  const choose = async (paths: string[]) => {
    await queueDialogAnswers(request, [paths]);
    await dialog.getByRole('button', { name: 'Choose files' }).click();
  };

  await page.getByRole('button', { name: 'Add data' }).click();
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();
  await expectAccessible(page, 'the import studio at Choose file', DIALOG);

  await choose([broken]);
  await expect(dialog.locator('.import-error')).toBeVisible();
  await expectAccessible(page, 'the import studio with a file it cannot read', DIALOG);

  await choose([odd]);
  await expect(dialog.locator('.mapping-row select').first()).toBeVisible();
  await expectAccessible(page, 'the import studio asking for the columns', DIALOG);
  await dialog.getByRole('button', { name: 'Back' }).click();

  await choose([source]);
  await expect(dialog.getByRole('heading', { name: 'Dataset recognized' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Show file-by-file breakdown and skipped duplicates ▾' }).click();
  await expect(dialog.locator('.duplicate-sample')).toHaveCount(1);
  await expectAccessible(page, 'the import studio at Inspect with the breakdown shown', DIALOG);

  await dialog.getByRole('button', { name: 'Continue' }).click();
  await expect(dialog.getByRole('heading', { name: 'Create your Corvane project' })).toBeVisible();
  await expectAccessible(page, 'the import studio at Save project', DIALOG);
});

test('the sheet tabs are one stop in the Tab order and move with the arrow keys, Home and End', async ({ page, request }) => {
  const projectPath = await fullProject(request);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Access');
  const tabs = page.getByRole('tablist', { name: 'Project sheets' }).getByRole('tab');
  const tab = (name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
  const panel = page.getByRole('tabpanel');

  await tab('Overview').focus();
  await expect(tabs.and(page.locator('[tabindex="0"]'))).toHaveCount(1);
  await expect(panel).toHaveAttribute('aria-labelledby', (await tab('Overview').getAttribute('id'))!);

  // Each move opens the sheet it lands on and keeps the focus on its tab.
  for (const [key, name] of [
    ['ArrowRight', 'Papers'],
    ['ArrowRight', 'Journals'],
    ['End', 'Summary'],
    ['ArrowRight', 'Overview'],
    ['ArrowLeft', 'Summary'],
    ['Home', 'Overview'],
    ['ArrowLeft', 'Summary'],
  ]) {
    await page.keyboard.press(key);
    await expect(tab(name), key).toBeFocused();
    await expect(tab(name)).toHaveAttribute('aria-selected', 'true');
    await expect(tab(name)).toHaveAttribute('tabindex', '0');
    await expect(panel).toHaveAttribute('aria-labelledby', (await tab(name).getAttribute('id'))!);
    await expect(tab(name)).toHaveAttribute('aria-controls', (await panel.getAttribute('id'))!);
  }
  await expect(tabs.and(page.locator('[aria-selected="true"]'))).toHaveCount(1);
  await expect(tabs.and(page.locator('[tabindex="0"]'))).toHaveCount(1);

  // Shift+Tab leaves the strip at once instead of walking its tabs.
  await page.keyboard.press('Shift+Tab');
  await expect(page.locator('[role=tab]:focus')).toHaveCount(0);

  // The Export view has no tab and no tab panel; the first tab stays reachable.
  await page.locator('.side-item', { hasText: 'Export' }).click();
  await expect(panel).toHaveCount(0);
  await expect(tab('Overview')).toHaveAttribute('tabindex', '0');
  await tab('Overview').focus();
  await page.keyboard.press('ArrowRight');
  await expect(tab('Papers')).toBeFocused();
  await expect(page.locator('.papers-page')).toBeVisible();
});

test('the banner, the top bar and the sheet tabs sit inside landmarks', async ({ page, request }) => {
  const projectPath = await fullProject(request);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Access');
  const main = page.getByRole('main');
  await expect(main).toHaveCount(1);
  await expect(main.locator('.banner-imported')).toBeVisible();
  await expect(main.getByRole('tablist', { name: 'Project sheets' })).toBeVisible();
  await expect(page.getByRole('banner').getByRole('button', { name: 'Add data' })).toBeVisible();
  // Every text on the page lies in a landmark, and no landmark is doubled.
  const landmarks = await new AxeBuilder({ page })
    .withRules(['region', 'landmark-one-main', 'landmark-unique', 'landmark-no-duplicate-banner', 'landmark-no-duplicate-main'])
    .analyze();
  expect(landmarks.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
});

test.describe('at 720 px width', () => {
  test.use({ viewport: { width: 720, height: 900 } });

  test('the frame passes, and every sheet tab can be scrolled into view and chosen', async ({ page, request }) => {
    const projectPath = await fullProject(request);
    await openPage(page);
    await openInPage(page, request, projectPath, 'Access');
    await expectAccessible(page, 'the Overview and the frame at 720 px');

    // The strip is wider than the room it has: the keyboard scrolls the last
    // tab whole into view, and it can be chosen.
    const summary = page.getByRole('tab', { name: /^Summary/ });
    const strip = await page.getByRole('tablist', { name: 'Project sheets' }).boundingBox();
    expect(strip!.x + strip!.width).toBeLessThanOrEqual(720);
    await page.getByRole('tab', { name: /^Overview/ }).focus();
    await page.keyboard.press('End');
    await expect(summary).toBeFocused();
    const shown = (await summary.boundingBox())!;
    expect(shown.x).toBeGreaterThanOrEqual(strip!.x);
    expect(shown.x + shown.width).toBeLessThanOrEqual(720.5);
    // Reached with Tab too, once it is the chosen sheet and scrolled away.
    await page.getByRole('tablist', { name: 'Project sheets' }).evaluate((tabs) => tabs.scrollTo({ left: 0 }));
    await page.keyboard.press('Shift+Tab');
    await expect(summary).not.toBeFocused();
    await page.getByRole('tablist', { name: 'Project sheets' }).evaluate((tabs) => tabs.scrollTo({ left: 0 }));
    await page.keyboard.press('Tab');
    await expect(summary).toBeFocused();
    const tabbed = (await summary.boundingBox())!;
    expect(tabbed.x + tabbed.width).toBeLessThanOrEqual(720.5);

    await page.getByRole('tab', { name: /^Overview/ }).click();
    await summary.click();
    await expect(summary).toHaveAttribute('aria-selected', 'true');
    await expect(page.locator('.summary-page h1')).toHaveText('Summary');
  });
});
