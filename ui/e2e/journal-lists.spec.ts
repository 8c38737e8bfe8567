import { expect, test } from '@playwright/test';
import { makeProject, openInPage, qualityRow, showSheet } from './projects';
import { ipc, openPage, removeRecentFile, resetBridge } from './support';

// Runs against a bridge built with the lists made from the official files
// (ABDC editions 2010 to 2022): ctest's ui_playwright_journaldata, or by hand
// with CORVANE_BRIDGE=../build-with-lists/corvane-bridge CORVANE_BRIDGE_LISTS=journaldata.
test.skip(process.env.CORVANE_BRIDGE_LISTS !== 'journaldata', 'needs a bridge built with the official lists');

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

test('offers and names only the ABDC editions the lists hold', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Editions');
  const refused = await ipc(request, 'apply_quality_screening', {
    projectPath,
    label: 'ABDC 2025 ≥ A',
    rule: { abdc: { edition: '2025', minGrade: 'A' }, abs: null, scopus: null, ft50: false, yearFrom: null, yearTo: null, documentTypes: [], languages: [] },
  });
  expect(refused).toEqual({ ok: false, value: 'ABDC edition 2025 is not available.' });

  await openPage(page);
  await openInPage(page, request, projectPath, 'Editions');
  await showSheet(page, 'Journals');
  const edition = qualityRow(page, 'ABDC').locator('select').first();
  await expect(edition).toHaveValue('2022');
  await expect(edition.locator('option')).toHaveText([
    '2022 edition',
    '2019 edition',
    '2016 edition',
    '2013 edition',
    '2010 edition',
  ]);
  await expect(page.locator('.data-table thead th').nth(2)).toHaveText('ABDC 2022');
  await page.locator('.explainer summary').click();
  await expect(page.locator('.explainer')).toContainText(
    'Editions 2010, 2013, 2016, 2019 and 2022 are bundled; you choose which edition to screen against.',
  );
});
