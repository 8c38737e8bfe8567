import { expect, test, type APIRequestContext, type Locator, type Page } from '@playwright/test';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeProject, openInPage, requireCommand, showSheet, tempFolder, waitForFile } from './projects';
import { openPage, queueDialogAnswers, removeRecentFile, resetBridge } from './support';

// Every save of a file the page composes says what came of it, in a status
// region that was on the page before: the file's name when it was written,
// the back-end's sentence when it was not.

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const summarySection = (page: Page, title: string) =>
  page.locator('.summary-section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

interface SaveCase {
  what: string;
  sheet: 'Summary' | 'PRISMA';
  file: string;
  button: (page: Page) => Locator;
  refused: string;
}

const CASES: SaveCase[] = [
  {
    what: 'a Summary table as CSV',
    sheet: 'Summary',
    file: 'sources.csv',
    button: (page) => summarySection(page, 'Most relevant sources').getByRole('button', { name: 'CSV' }),
    refused: 'Choose a folder that exists.',
  },
  {
    what: 'a Summary figure as PNG',
    sheet: 'Summary',
    file: 'years.png',
    button: (page) => page.locator('.chart-card').first().getByRole('button', { name: 'Save PNG' }),
    refused: 'The image could not be saved there.',
  },
  {
    what: 'the PRISMA figure',
    sheet: 'PRISMA',
    file: 'flow.png',
    button: (page) => page.getByRole('button', { name: 'Save figure (PNG)' }),
    refused: 'The image could not be saved there.',
  },
  {
    what: 'the publication pack',
    sheet: 'Summary',
    file: 'pack.doc',
    button: (page) => page.getByRole('button', { name: 'Publication pack (Word)' }),
    refused: 'Choose a folder that exists.',
  },
];

async function openSheet(page: Page, request: APIRequestContext, folder: string, sheet: SaveCase['sheet']) {
  const projectPath = await makeProject(request, 'Saves', undefined, folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Saves');
  await showSheet(page, sheet);
  if (sheet === 'Summary') await expect(page.locator('.summary-table')).toBeVisible();
  else await expect(page.locator('.prisma-diagram')).toBeVisible();
}

// The regions present now; a sentence said later must appear in one of them.
async function markStatusRegions(page: Page) {
  await page.evaluate(() =>
    document.querySelectorAll('[role="status"]').forEach((region) => region.setAttribute('data-was-there', '')),
  );
}

const saidIn = (page: Page, text: string) =>
  page.locator('[role="status"][data-was-there]').filter({ has: page.getByText(text, { exact: true }) });

for (const saveCase of CASES) {
  test(`saving ${saveCase.what} says it was saved, or why not`, async ({ page, request }) => {
    const folder = tempFolder('saves');
    try {
      await openSheet(page, request, folder, saveCase.sheet);
      await markStatusRegions(page);

      const target = join(folder, saveCase.file);
      await queueDialogAnswers(request, [target]);
      await saveCase.button(page).click();
      await expect(saidIn(page, `Saved ${saveCase.file}.`)).toHaveCount(1);
      await waitForFile(target);

      // A folder that is not there: the back-end's sentence, and no file.
      const nowhere = join(folder, 'missing-folder', saveCase.file);
      await queueDialogAnswers(request, [nowhere]);
      await saveCase.button(page).click();
      await expect(saidIn(page, saveCase.refused)).toHaveCount(1);
      await expect(saidIn(page, `Saved ${saveCase.file}.`)).toHaveCount(0);
      expect(existsSync(nowhere)).toBe(false);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
}
