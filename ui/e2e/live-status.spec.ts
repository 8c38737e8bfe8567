import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { join } from 'node:path';
import { makeProject, openInPage, qualityPanel, qualityRow, showSheet, tempFolder } from './projects';
import { ipc, openPage, queueDialogAnswers, recordCommands, removeRecentFile, resetBridge } from './support';
import { failCommand, holdCommand, papersCsv } from './workspace';

// The sentences a command leaves behind reach a screen reader: each appears
// in a polite status region that was on the page before it, and a button
// that waits for its command keeps the keyboard focus.

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const applyButton = (page: Page) => qualityPanel(page).getByRole('button', { name: /Apply filter|Screening…/ });

interface StatusCase {
  what: string;
  before: (page: Page) => Promise<void>;
  act: (page: Page, request: APIRequestContext, folder: string) => Promise<void>;
  text: string | RegExp;
}

const CASES: StatusCase[] = [
  {
    what: 'the screening result',
    before: (page) => showSheet(page, 'Journals'),
    act: (page) => applyButton(page).click(),
    text: /^2 papers included · 3 excluded/,
  },
  {
    what: 'a refused screening',
    before: async (page) => {
      await showSheet(page, 'Journals');
      await qualityRow(page, 'ABDC').locator('input[type="checkbox"]').uncheck();
      await qualityRow(page, 'Publication years').locator('input[type="checkbox"]').check();
    },
    act: (page) => applyButton(page).click(),
    text: /^Set at least one criterion/,
  },
  {
    what: 'the decisions export note',
    before: async (page) => {
      await showSheet(page, 'Journals');
      await applyButton(page).click();
      await expect(qualityPanel(page).getByRole('button', { name: 'Export all CSV' })).toBeVisible();
    },
    act: async (page, request, folder) => {
      await queueDialogAnswers(request, [join(folder, 'decisions.csv')]);
      await qualityPanel(page).getByRole('button', { name: 'Export all CSV' }).click();
    },
    text: '5 decisions exported.',
  },
  {
    what: 'the dataset export note',
    before: (page) => page.locator('.side-item', { hasText: 'Export' }).click(),
    act: async (page, request, folder) => {
      await queueDialogAnswers(request, [join(folder, 'papers.csv')]);
      await page.getByRole('button', { name: /^Export 5 records/ }).click();
    },
    text: '5 records exported successfully.',
  },
  {
    what: 'a copied table',
    before: async (page) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await showSheet(page, 'Summary');
      await expect(page.locator('.summary-table')).toBeVisible();
    },
    act: (page) => page.locator('.summary-section', { hasText: 'Main information' }).getByRole('button', { name: 'Copy' }).click(),
    text: 'Copied',
  },
  // The count each search leaves, read out as it answers.
  {
    what: 'the count of a papers search',
    before: (page) => showSheet(page, 'Papers'),
    act: (page) => page.getByPlaceholder('Search title, author, journal, DOI…').fill('annals'),
    text: 'Showing 1–2 of 2 records',
  },
  {
    what: 'the count of a journals search',
    before: (page) => showSheet(page, 'Journals'),
    act: (page) => page.getByPlaceholder('Search journal, ISSN or publisher…').fill('annals'),
    text: '1 of 3 journals shown.',
  },
  {
    what: 'the count of a decisions search',
    before: async (page) => {
      await showSheet(page, 'Journals');
      await applyButton(page).click();
      await expect(qualityPanel(page).getByRole('searchbox', { name: 'Search decisions' })).toBeVisible();
    },
    act: (page) => qualityPanel(page).getByRole('searchbox', { name: 'Search decisions' }).fill('annals'),
    text: 'Showing 2 of 2 decisions.',
  },
  {
    // The error banner is behind the dialog, out of a screen reader's reach.
    what: 'a failed open from the recent list',
    before: async (page) => {
      await page.locator('.switcher').click();
      await failCommand(page, 'open_project', 'This project is incomplete or some required files are missing.');
    },
    act: (page) => page.getByRole('dialog').locator('.recent-main').first().click(),
    text: 'This project is incomplete or some required files are missing.',
  },
];

for (const statusCase of CASES) {
  test(`${statusCase.what} is said in a status region that was already there`, async ({ page, request }) => {
    const folder = tempFolder('live');
    const projectPath = await makeProject(request, 'Announced', undefined, folder);
    await openPage(page);
    await openInPage(page, request, projectPath, 'Announced');
    await statusCase.before(page);
    await page.evaluate(() =>
      document.querySelectorAll('[role="status"], [aria-live]').forEach((region) => region.setAttribute('data-was-there', '')),
    );
    await statusCase.act(page, request, folder);
    const region = page.locator('[role="status"][data-was-there]').filter({ hasText: statusCase.text });
    await expect(region).toHaveCount(1);
    await expect(region).not.toHaveAttribute('aria-live', 'off');
  });
}

// A press that leaves its button unable to act for a while: the button keeps
// the keyboard focus, and a second press meanwhile does nothing.
const KEPT_FOCUS = [
  {
    what: 'Apply filter while it runs and after',
    csv: undefined,
    sheet: 'Journals' as const,
    button: (page: Page) => applyButton(page),
    press: async (page: Page) => {
      // Counted from the page's own requests: the hold only slows the run.
      const sent = recordCommands(page);
      const run = await holdCommand(page, 'apply_quality_screening');
      await page.keyboard.press('Enter');
      await expect(applyButton(page)).toHaveText('Screening…');
      await expect(applyButton(page)).toBeDisabled();
      await expect(applyButton(page)).toBeFocused();
      await page.keyboard.press('Enter');
      run.release();
      await expect(qualityPanel(page).locator('.quality-counts')).toBeVisible();
      await expect(applyButton(page)).toHaveText('Apply filter to this project');
      expect(sent.filter(([name]) => name === 'apply_quality_screening')).toHaveLength(1);
    },
  },
  {
    what: 'Next on reaching the last page',
    csv: papersCsv(60),
    sheet: 'Papers' as const,
    button: (page: Page) => page.locator('.pager').getByRole('button', { name: 'Next' }),
    press: async (page: Page) => {
      await page.keyboard.press('Enter');
      await expect(page.locator('.pager .page-number')).toHaveText('2');
      await expect(page.locator('.pager').getByRole('button', { name: 'Next' })).toBeDisabled();
      await page.keyboard.press('Enter');
      await expect(page.locator('.table-footer')).toContainText('Showing 51–60 of 60 records');
    },
  },
];

for (const keptCase of KEPT_FOCUS) {
  test(`${keptCase.what} keeps the keyboard focus`, async ({ page, request }) => {
    const projectPath = await makeProject(request, 'Focus kept', keptCase.csv);
    await openPage(page);
    await openInPage(page, request, projectPath, 'Focus kept');
    await showSheet(page, keptCase.sheet);
    await keptCase.button(page).focus();
    await keptCase.press(page);
    await expect(keptCase.button(page)).toBeFocused();
  });
}

test('a reopen after a new title-matching level leaves focus on the sheet, not the page body', async ({
  page,
  request,
}) => {
  const projectPath = await makeProject(request, 'Level focus');
  await openPage(page);
  await openInPage(page, request, projectPath, 'Level focus');
  await showSheet(page, 'Journals');
  const level = page.getByRole('combobox', { name: 'Title matching' });
  try {
    await level.focus();
    await level.selectOption('2');
    await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.getByRole('main')).toBeFocused();
  } finally {
    await ipc(request, 'set_title_matching', { level: 1 });
  }
});
