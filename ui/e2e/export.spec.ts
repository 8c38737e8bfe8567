import { expect, test, type Page } from '@playwright/test';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeProject, openInPage, screen, tempFolder } from './projects';
import { dialogCalls, openPage, queueDialogAnswers, recordCommands, removeRecentFile, resetBridge } from './support';

const TAIL = ' · XLSX, BibTeX and RIS arrive after round-trip tests · your research data never leaves this device.';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

async function showExport(page: Page) {
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  await expect(page.getByRole('heading', { name: 'Export dataset' })).toBeVisible();
}

const option = (page: Page, name: string) => page.locator('.export-option', { hasText: name }).getByRole('checkbox');

test('without a project the button is disabled with its tooltip', async ({ page }) => {
  await openPage(page);
  await showExport(page);
  const button = page.locator('.export-actions .btn.primary');
  await expect(button).toHaveText('Export CSV');
  await expect(button).toBeDisabled();
  await expect(button).toHaveAttribute('title', 'Create or open a Corvane project before exporting.');
  await expect(page.locator('.privacy')).toHaveText('16 columns' + TAIL);
  await expect(option(page, 'Screening decisions')).toBeDisabled();
});

test('a project without runs exports its papers, and refuses an existing file', async ({ page, request }) => {
  const folder = tempFolder('export');
  const projectPath = await makeProject(request, 'Thesis review', undefined, folder);
  const sent = recordCommands(page);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Thesis review');
  await showExport(page);

  await expect(page.locator('.export-option', { hasText: 'Screening decisions' })).toContainText(
    'Run a quality screening first to enable this',
  );
  await expect(option(page, 'Screening decisions')).toBeDisabled();
  await expect(page.locator('.privacy')).toHaveText('16 columns' + TAIL);
  await option(page, 'Journal intelligence').uncheck();
  await expect(page.locator('.privacy')).toHaveText('7 columns' + TAIL);
  await page.locator('.export-option', { hasText: 'All original source columns' }).locator('strong').click();
  await expect(page.locator('.privacy')).toHaveText('7 columns + source columns' + TAIL);

  const button = page.locator('.export-actions .btn.primary');
  await expect(button).toHaveText('Export 5 records (CSV)');
  const destination = join(folder, 'out.csv');
  await queueDialogAnswers(request, [destination]);
  await button.click();
  await expect(page.locator('.export-message')).toHaveText('5 records exported successfully.');
  expect(readFileSync(destination, 'utf8')).toContain('Source:');
  const calls = await dialogCalls(request);
  expect(calls.at(-1)).toEqual({
    command: 'plugin:dialog|save',
    options: { defaultPath: 'Thesis review-export.csv', filters: [{ name: 'CSV', extensions: ['csv'] }] },
  });
  expect(sent.filter(([name]) => name === 'export_dataset_csv')).toEqual([
    [
      'export_dataset_csv',
      { projectPath, destinationPath: destination, includeRankings: false, includeOriginal: true, screeningRuleId: null },
    ],
  ]);

  // Cancelling keeps the earlier outcome on screen.
  await button.click();
  await expect(button).toBeEnabled();
  await expect(page.locator('.export-message')).toHaveText('5 records exported successfully.');

  const existing = join(folder, 'taken.csv');
  writeFileSync(existing, 'keep me');
  await queueDialogAnswers(request, [existing]);
  await button.click();
  await expect(page.locator('.export-message')).toHaveText('Choose a new filename for this export.');
  expect(readFileSync(existing, 'utf8')).toBe('keep me');
  await expect(button).toHaveText('Export 5 records (CSV)');
});

test('screening decisions choose the newest run, and the select lists them all', async ({ page, request }) => {
  const folder = tempFolder('export-runs');
  const projectPath = await makeProject(request, 'Runs', undefined, folder);
  const older = await screen(request, projectPath, 'Older run');
  const newer = await screen(request, projectPath, 'Newer run');
  const sent = recordCommands(page);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Runs');
  await showExport(page);

  const decisions = option(page, 'Screening decisions');
  await expect(page.locator('.export-option', { hasText: 'Screening decisions' })).toContainText(
    'Included/excluded, qualifying list and grade, and the recorded reason',
  );
  await expect(page.locator('.export-rule-select')).toHaveCount(0);
  await decisions.check();
  await expect(page.locator('.privacy')).toHaveText('20 columns' + TAIL);
  const select = page.locator('.export-rule-select');
  await expect(select).toHaveValue(newer.ruleId);
  await expect(select.locator('option')).toHaveText([/^Newer run · \d{4}-\d{2}-\d{2}$/, /^Older run · \d{4}-\d{2}-\d{2}$/]);
  await select.selectOption(older.ruleId);

  const destination = join(folder, 'with-run.csv');
  await queueDialogAnswers(request, [destination]);
  await page.locator('.export-actions .btn.primary').click();
  await expect(page.locator('.export-message')).toHaveText('5 records exported successfully.');
  expect(sent.find(([name]) => name === 'export_dataset_csv')?.[1]).toMatchObject({ screeningRuleId: older.ruleId });

  await decisions.uncheck();
  await expect(select).toHaveCount(0);
  await expect(page.locator('.privacy')).toHaveText('16 columns' + TAIL);
  const second = join(folder, 'without-run.csv');
  await queueDialogAnswers(request, [second]);
  await page.locator('.export-actions .btn.primary').click();
  await expect.poll(() => existsSync(second)).toBe(true);
  // The page's request events reach the test asynchronously: the file can be
  // there before the second request is seen.
  await expect.poll(() => sent.filter(([name]) => name === 'export_dataset_csv').length).toBe(2);
  expect(sent.filter(([name]) => name === 'export_dataset_csv').at(-1)?.[1]).toMatchObject({ screeningRuleId: null });
});

test('a single run is chosen without a select', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'One run');
  await screen(request, projectPath, 'Only run');
  await openPage(page);
  await openInPage(page, request, projectPath, 'One run');
  await showExport(page);
  await option(page, 'Screening decisions').check();
  await expect(page.locator('.privacy')).toHaveText('20 columns' + TAIL);
  await expect(page.locator('.export-rule-select')).toHaveCount(0);
});
