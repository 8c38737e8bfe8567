import { expect, test, type Page } from '@playwright/test';
import { join } from 'node:path';
import { ipc, openPage, queueDialogAnswers, resetBridge } from './support';
import { clearRecentProjects, openInPage, tempFolder, writeSource } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
  await ipc(request, 'set_title_matching', { level: 1 });
});

// One search from two databases: Scopus writes the title in title case with
// a bare ISSN, Web of Science in capitals with a hyphen; Nature comes once.
const SCOPUS = [
  'Authors,Title,Year,Source title,Cited by,DOI,ISSN',
  '"Doe J.",Outranking methods,2020,Annals of Operations Research,4,10.7/a,02545330',
  '"Roe R.",Robust ordinal regression,2021,Annals of Operations Research,2,10.7/b,02545330',
  '"Poe E.",Sorting with profiles,2021,Nature,1,10.7/c,',
].join('\n');
const WOS = [
  'PT\tAU\tTI\tSO\tSN\tPY\tDI\tTC',
  'J\tLee, K\tPreference disaggregation\tANNALS OF OPERATIONS RESEARCH\t0254-5330\t2022\t10.7/d\t0',
  '',
].join('\r\n');

const journalsSheet = (page: Page) => page.locator('.journals-page');

async function expectOneAnnalsRow(page: Page) {
  await page.getByRole('tab', { name: /Journals/ }).click();
  const sheet = journalsSheet(page);
  await expect(sheet.locator('tbody .journal-name')).toHaveText(['Annals of Operations Research', 'Nature']);
  await expect(sheet.locator('tbody tr.expandable-row').first().locator('td').nth(1)).toHaveText('3');
  await expect(sheet.locator('.page-heading .subtitle')).toHaveText(/^Your 4 papers appeared in 2 journals\. /);
  await expect(sheet.locator('.table-footer')).toHaveText(/ of 2 matched · No fuzzy matches applied$/);
  await expect(page.getByRole('tab', { name: /Journals/ }).locator('.tab-badge')).toHaveText('2');
}

test('one journal spelled in two cases by two exports is one row, and every journal count agrees', async ({
  page,
  request,
}) => {
  const folder = tempFolder('journal-groups');
  const scopus = writeSource(folder, 'scopus.csv', SCOPUS);
  const wos = writeSource(folder, 'savedrecs.txt', WOS);
  await openPage(page);
  await page.getByRole('button', { name: 'Add data' }).click();
  const dialog = page.getByRole('dialog');
  await queueDialogAnswers(request, [[scopus, wos]]);
  await dialog.getByRole('button', { name: 'Choose files' }).click();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await expect(dialog.locator('.save-facts > div').nth(2)).toHaveText(/^Journal matching\d+ of 2 matched$/);
  const projectPath = join(folder, 'Groups.corvane');
  await queueDialogAnswers(request, [projectPath]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);

  // Right after the import, from the inspection.
  await expect(page.locator('.overview-page .metric-value').nth(1)).toHaveText('2');
  await expectOneAnnalsRow(page);

  // Reopened, from the saved papers; the Summary counts the same journals.
  await openInPage(page, request, projectPath, 'Groups');
  await expect(page.locator('.overview-page .metric-value').nth(1)).toHaveText('2');
  await expectOneAnnalsRow(page);
  await page.getByRole('tab', { name: /Summary/ }).click();
  await expect(page.locator('.summary-table tr').nth(2)).toHaveText('Sources (journals)2');
  const sources = page.locator('.summary-section').filter({ has: page.getByRole('heading', { name: 'Most relevant sources' }) });
  await expect(sources.locator('tbody tr').first().locator('td').nth(1)).toHaveText('3');
});
