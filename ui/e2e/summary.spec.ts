import { expect, test, type Page } from '@playwright/test';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeProject, openInPage, pngSize, requireCommand, showSheet, tempFolder, waitForFile, writtenText } from './projects';
import { dialogCalls, openPage, queueDialogAnswers, removeRecentFile, resetBridge } from './support';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const section = (page: Page, title: string) =>
  page.locator('.summary-section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

async function openSummary(page: Page, request: Parameters<typeof makeProject>[0], name: string, folder: string) {
  const projectPath = await makeProject(request, name, undefined, folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, name);
  await showSheet(page, 'Summary');
  await expect(page.locator('.summary-table')).toBeVisible();
  return projectPath;
}

test('without a project the sheet shows its empty card', async ({ page }) => {
  await openPage(page);
  await showSheet(page, 'Summary');
  await expect(page.locator('.empty-overview')).toContainText('No project open');
  await expect(page.locator('.empty-overview')).toContainText('Save an import as a project to see its summary.');
});

test('shows the tables and copies them as plain tab-separated text', async ({ page, request, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await openSummary(page, request, 'Summary view', tempFolder('summary'));

  await expect(page.locator('.summary-table tr')).toHaveText([
    'Timespan2020–2022',
    'Documents5',
    'Sources (journals)3',
    'Authors5',
    'Total citations1,247',
    'Average citations per document249.40',
    'Documents with at least one citation60.0%',
    'Annual growth rate41.4%',
  ]);
  for (const name of ['Main information', 'Most relevant sources', 'Most cited documents', 'Most productive authors']) {
    await expect(page.getByRole('table', { name, exact: true })).toHaveCount(1);
  }
  const sources = section(page, 'Most relevant sources');
  await expect(sources.locator('tbody tr').first()).toContainText('Academy of Management AnnalsName match — confirm');
  await expect(sources.locator('tbody tr').nth(1)).not.toContainText('Name match');
  await expect(sources.locator('tbody tr').first().locator('td').nth(2)).toHaveText('1,244');
  const documents = section(page, 'Most cited documents');
  await expect(documents.locator('thead th')).toHaveText(['Title', 'Year', 'Journal', 'Citations']);
  // The title takes the width; the year and the citations stay narrow.
  const widths = await documents.locator('thead th').evaluateAll((cells) => cells.map((c) => c.getBoundingClientRect().width));
  expect(widths[0]).toBeGreaterThan(2 * widths[2]);
  expect(Math.max(widths[1], widths[3])).toBeLessThanOrEqual(90);
  await expect(documents.locator('tbody tr').nth(2).locator('td')).toHaveText([
    'Paper without a journalMoe M.',
    '2022',
    '—',
    '3',
  ]);

  // Figure 3 is green for the ISSN-verified journal only.
  const bars = page.locator('.chart-card').nth(2).locator('.chart-bar');
  await expect(bars).toHaveCount(3);
  await expect(bars.nth(0)).toHaveAttribute('fill', '#14161a');
  await expect(bars.nth(1)).toHaveAttribute('fill', '#1f6f4a');

  const copy = section(page, 'Main information').getByRole('button', { name: 'Copy' });
  await copy.click();
  await expect(section(page, 'Main information').locator('.copied-flash')).toHaveText('Copied');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
    'Measure\tValue\nTimespan\t2020–2022\nDocuments\t5\nSources (journals)\t3\nAuthors\t5\nTotal citations\t1247\n' +
      'Average citations per document\t249.40\nDocuments with at least one citation\t60.0%\nAnnual growth rate\t41.4%',
  );
  // A second copy takes over the flash; the first timer then clears it.
  await section(page, 'Most productive authors').getByRole('button', { name: 'Copy' }).click();
  await expect(section(page, 'Main information').getByRole('button', { name: 'Copy' })).toBeVisible();
  await expect(section(page, 'Most productive authors').locator('.copied-flash')).toHaveText('Copied');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
    'Author\tPapers\tCitations\nDoe J.\t2\t1244\nRoe R.\t1\t10\nMoe M.\t1\t3\nLee K.\t1\t0\nPoe E.\t1\t0',
  );
  await expect(page.locator('.copied-flash')).toHaveCount(0);
});

test('saves tables as CSV and figures as PNG', async ({ page, request }) => {
  const folder = tempFolder('summary-files');
  await openSummary(page, request, 'Review & <co>', folder);

  const sourcesCsv = join(folder, 'sources.csv');
  await queueDialogAnswers(request, [sourcesCsv]);
  await section(page, 'Most relevant sources').getByRole('button', { name: 'CSV' }).click();
  await waitForFile(sourcesCsv);
  expect(writtenText(sourcesCsv)).toBe(
    'Journal,Papers,Citations,ABDC,ABS,Quartile\nAcademy of Management Annals,2,1244,A*,,\n4OR,1,0,B,,\n' +
      '"Journal, Nobody Rates",1,0,,,',
  );
  const gradesCsv = join(folder, 'grades.csv');
  await queueDialogAnswers(request, [gradesCsv]);
  await section(page, 'Journal quality of the corpus (ABDC 2025)').getByRole('button', { name: 'CSV' }).click();
  await waitForFile(gradesCsv);
  expect(writtenText(gradesCsv)).toBe('Grade,Papers,Share %\nA*,2,40.0\nB,1,20.0\nNot listed,1,20.0');
  let calls = await dialogCalls(request);
  expect(calls.slice(-2).map((c) => (c.options as { defaultPath: string }).defaultPath)).toEqual([
    'Review & <co>-top-journals.csv',
    'Review & <co>-quality-distribution.csv',
  ]);

  const sizes: [number, string, { width: number; height: number }][] = [
    [0, 'annual-production', { width: 1920, height: 780 }],
    [1, 'quality-distribution', { width: 2280, height: 3 * 102 }],
    [2, 'top-journals', { width: 2280, height: 3 * 102 }],
  ];
  for (const [index, piece, size] of sizes) {
    const target = join(folder, `${piece}.png`);
    await queueDialogAnswers(request, [target]);
    await page.locator('.chart-card').nth(index).getByRole('button', { name: 'Save PNG' }).click();
    await waitForFile(target);
    expect(pngSize(target)).toEqual(size);
  }
  calls = await dialogCalls(request);
  expect(calls.slice(-3).map((c) => c.options)).toEqual(
    ['annual-production', 'quality-distribution', 'top-journals'].map((piece) => ({
      defaultPath: `Review & <co>-${piece}.png`,
      filters: [{ name: 'PNG image', extensions: ['png'] }],
    })),
  );

});

test('a summary that cannot be computed shows only its sentence', async ({ page, request }) => {
  const folder = tempFolder('summary-broken');
  const projectPath = await makeProject(request, 'Broken', undefined, folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Broken');
  rmSync(join(projectPath, 'dataset.db'));
  await showSheet(page, 'Summary');
  await expect(page.locator('.quality-error')).toHaveText(/\.$/);
  await expect(page.locator('.summary-table')).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Publication pack (Word)' })).toHaveCount(0);
});
