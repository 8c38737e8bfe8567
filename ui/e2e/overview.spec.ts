import { expect, test, type Page } from '@playwright/test';
import { openPage, queueDialogAnswers, recordCommands, resetBridge } from './support';
import { clearRecentProjects, SCOPUS_HEADER, makeProject, openInPage, tempFolder, writeSource } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

const metrics = (page: Page) => page.locator('.overview-page .metric');

test('without a dataset: welcome state, dashes, and every metric still leads to its sheet', async ({ page }) => {
  await openPage(page);
  const sheet = page.locator('.overview-page');
  await expect(sheet.locator('.eyebrow')).toHaveText('OVERVIEW');
  await expect(sheet.locator('h1')).toHaveText('Welcome to Corvane Studio');
  await expect(sheet.locator('.subtitle')).toHaveText(
    'Import Scopus, Web of Science or BibTeX files to begin. Everything runs privately on this device.',
  );
  await expect(sheet.locator('.period-chip')).toHaveCount(0);
  await expect(metrics(page).locator('.metric-label')).toHaveText(['PAPERS', 'JOURNALS', 'READY RECORDS', 'NEEDS REVIEW']);
  await expect(metrics(page).locator('.metric-value')).toHaveText(['—', '—', '—', '—']);
  await expect(metrics(page).locator('.metric-caption')).toHaveText(Array(4).fill('No dataset imported yet'));
  await expect(sheet.locator('.metric.verified')).toHaveCount(0);
  await expect(sheet.locator('.empty-overview h2')).toHaveText('Start with your first import');
  await expect(sheet.locator('.empty-overview li')).toHaveText([
    'Merge multiple database exports with transparent deduplication',
    'Screen papers by journal quality with saved, re-runnable rules',
    'Export decisions and datasets as CSV for a methods appendix',
  ]);

  const targets: [number, RegExp][] = [[0, /Papers/], [1, /Journals/], [2, /Papers/], [3, /Papers/]];
  for (const [index, tab] of targets) {
    await metrics(page).nth(index).click();
    await expect(page.getByRole('tab', { name: tab })).toHaveAttribute('aria-selected', 'true');
    await page.getByRole('tab', { name: 'Overview' }).click();
  }
  await sheet.getByRole('button', { name: 'Import research data' }).click();
  await expect(page.getByRole('dialog', { name: 'Add research data' })).toBeVisible();
});

test('right after an import: the inspection with its issues; the details fold and are forgotten', async ({
  page,
  request,
}) => {
  const folder = tempFolder('overview');
  // 2019 once, 2020 two hundred times; one row without a title; one duplicate.
  const rows = Array.from({ length: 200 }, (_, i) => `"A ${i}",Paper ${i},2020,Journal of Finance,1,10.2/${i},,Article,English`);
  const csv = [
    SCOPUS_HEADER,
    '"Early E.",Early paper,2019,Accounting Review,2,10.2/early,,Article,English',
    ...rows,
    '"A 0",Paper 0,2020,Journal of Finance,1,10.2/0,,Article,English',
    '"Nobody",,2020,Journal of Finance,1,,,Article,English',
  ].join('\n');
  const source = writeSource(folder, 'years.csv', csv);
  await openPage(page);
  await page.getByRole('button', { name: 'Add data' }).click();
  const dialog = page.getByRole('dialog');
  await queueDialogAnswers(request, [[source]]);
  await dialog.getByRole('button', { name: 'Choose files' }).click();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await queueDialogAnswers(request, [`${folder}/Years.corvane`]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);

  const sheet = page.locator('.overview-page');
  await expect(sheet.locator('.eyebrow')).toHaveText('IMPORTED DATASET OVERVIEW');
  await expect(sheet.locator('h1')).toHaveText('years.csv');
  await expect(sheet.locator('.subtitle')).toHaveText(
    'Scopus CSV recognized successfully. The summary below was calculated privately on this device.',
  );
  await expect(sheet.locator('.period-chip')).toHaveText('2019–2020');
  // 203 records read; the papers saved leave out the duplicate and the untitled row.
  await expect(metrics(page).locator('.metric-value')).toHaveText(['201', '2', '201', '2']);
  await expect(page.locator('.switcher-sub')).toHaveText('201 imported records');
  await expect(page.getByRole('tab', { name: /Papers/ }).locator('.tab-badge')).toHaveText('201');
  const grouped = await page.evaluate(() => new Intl.NumberFormat().format(203));
  await expect(page.locator('.banner-imported')).toContainText(`${grouped} records inspected on this device`);
  await expect(metrics(page).locator('.metric-caption')).toHaveText([
    'Read from selected files',
    'Unique source titles',
    'Title recognized',
    'Detected import issues',
  ]);
  await expect(sheet.locator('.metric').nth(2)).toHaveClass(/verified/);
  await expect(sheet.locator('.issue-row .issue-text strong')).toHaveText(['Duplicate records', 'Missing title']);
  await expect(sheet.locator('.issue-row .issue-count')).toHaveText(['1', '1']);
  await expect(sheet.locator('.issue-total')).toHaveText('2');
  await expect(sheet.locator('.issue-ledger')).toContainText('Nothing has been silently discarded');
  await expect(sheet.locator('.issue-row').nth(1)).toContainText(
    'These rows have no title and will not be saved into the project.',
  );
  await expect(sheet.locator('.real-trend')).toHaveCount(0);

  await sheet.getByRole('button', { name: 'Import details — publication years, recognition summary ▾' }).click();
  await expect(sheet.locator('.year-label')).toHaveText(['2019', '2020']);
  await expect(sheet.locator('.year-count')).toHaveText(['1', '200']);
  const widths = await sheet.locator('.year-fill').evaluateAll((fills) =>
    fills.map((f) => (f as HTMLElement).style.width),
  );
  expect(widths).toEqual(['2%', '100%']);
  await expect(sheet.locator('.import-health dl > div')).toHaveText([
    'FormatScopus CSV',
    'Mapped core fields7 of 7',
    'Ready records201',
    'Unique journals2',
  ]);
  await expect(sheet.locator('.import-health .pill')).toHaveText('File recognized');

  await sheet.getByRole('button', { name: 'View records' }).click();
  await expect(page.getByRole('tab', { name: /Papers/ })).toHaveAttribute('aria-selected', 'true');
  await page.getByRole('tab', { name: 'Overview' }).click();
  await expect(sheet.getByRole('button', { name: /Import details — publication years/ })).toBeVisible();
  await expect(sheet.locator('.real-trend')).toHaveCount(0);

  // Reopened, the project shows the same papers figure everywhere.
  await openInPage(page, request, `${folder}/Years.corvane`, 'Years');
  await expect(sheet.locator('.subtitle')).toContainText('Saved Corvane project');
  await expect(metrics(page).locator('.metric-value').first()).toHaveText('201');
  await expect(page.locator('.switcher-sub')).toHaveText('201 imported records');
  await expect(page.getByRole('tab', { name: /Papers/ }).locator('.tab-badge')).toHaveText('201');
});

test('a reopened project: saved format, all core fields and nothing to review', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Reopened');
  await openPage(page);
  const sent = recordCommands(page);
  await openInPage(page, request, projectPath, 'Reopened');
  const sheet = page.locator('.overview-page');
  await expect(sheet.locator('.subtitle')).toHaveText(
    'Saved Corvane project recognized successfully. The summary below was calculated privately on this device.',
  );
  await expect(metrics(page).locator('.metric-value')).toHaveText(['3', '3', '3', '0']);
  await expect(sheet.locator('.all-clear')).toHaveText('No structural issues detectedThe selected records are ready to use.');
  await sheet.getByRole('button', { name: /Import details/ }).click();
  await expect(sheet.getByRole('button', { name: 'Hide import details ▴' })).toBeVisible();
  await expect(sheet.locator('.import-health')).toContainText('7 of 7');

  // A dataset that replaces another while the sheet is shown keeps the folding.
  await openInPage(page, request, projectPath, 'Reopened');
  await expect(sheet.getByRole('button', { name: 'Hide import details ▴' })).toBeVisible();
  // The sheet itself asks the back-end for nothing.
  await expect.poll(() => sent.map(([name]) => name).filter((name) => !name.startsWith('plugin:'))).toEqual([
    'open_project',
    'register_recent_project',
    'open_project',
    'register_recent_project',
  ]);
});

test('a dataset without any recognised year has no period and says so', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'No years', 'Title,Authors,Source title\nUndated,Doe,Journal X\n');
  await openPage(page);
  await openInPage(page, request, projectPath, 'No years');
  const sheet = page.locator('.overview-page');
  await expect(sheet.locator('.period-chip')).toHaveCount(0);
  await sheet.getByRole('button', { name: /Import details/ }).click();
  await expect(sheet.locator('.real-trend')).toContainText('No valid publication years were recognized.');
  await expect(sheet.locator('.year-row')).toHaveCount(0);
});
