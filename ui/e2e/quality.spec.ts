import { expect, test, type Page } from '@playwright/test';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeProject, openInPage, qualityPanel, qualityRow, requireCommand, screen, showSheet, tempFolder } from './projects';
import {
  dialogCalls,
  inView,
  openPage,
  queueDialogAnswers,
  recordCommands,
  removeRecentFile,
  resetBridge,
  settled,
} from './support';


test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const apply = (page: Page) => qualityPanel(page).locator('.quality-actions .btn.primary');

async function openPanel(page: Page, request: Parameters<typeof makeProject>[0], name: string, folder?: string) {
  const projectPath = await makeProject(request, name, undefined, folder);
  await requireCommand(request, 'list_screening_rules', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, name);
  await showSheet(page, 'Journals');
  await expect(qualityPanel(page)).toBeVisible();
  return projectPath;
}

test('applies the default rule, shows the outcome and browses the decisions', async ({ page, request }) => {
  const sent = recordCommands(page);
  const projectPath = await openPanel(page, request, 'Quality');
  await expect(qualityPanel(page).locator('.results-toggle')).toHaveCount(0);
  await expect(qualityRow(page, 'ABDC').locator('select').first()).toHaveValue('2025');

  await apply(page).click();
  await expect(qualityPanel(page).locator('.quality-counts')).toHaveText(
    '2 papers included · 3 excluded (1 of them have no journal title and could not be assessed)',
  );
  await expect(qualityPanel(page).locator('.quality-result .quality-note')).toHaveText(
    'Rule saved as “ABDC 2025 ≥ A”. Excluded papers remain in the project with their decision recorded.',
  );
  await expect(qualityPanel(page).locator('.reason-breakdown')).toContainText('Why records were excluded');
  expect(sent.find(([name]) => name === 'apply_quality_screening')?.[1]).toEqual({
    projectPath,
    label: 'ABDC 2025 ≥ A',
    rule: {
      abdc: { edition: '2025', minGrade: 'A' },
      abs: null,
      scopus: null,
      ft50: false,
      yearFrom: null,
      yearTo: null,
      documentTypes: [],
      languages: [],
    },
  });

  await expect(qualityPanel(page).locator('.results-toggle')).toHaveText('Hide results ▴');
  await expect(qualityPanel(page).locator('.history-run')).toHaveCount(1);
  await expect(qualityPanel(page).locator('.history-run.active-run .history-counts')).toHaveText('2 in / 3 out');
  await expect(qualityPanel(page).locator('.quality-decisions h4')).toHaveText('Decisions — ABDC 2025 ≥ A');
  const table = qualityPanel(page).locator('.decisions-table');
  await expect(table.locator('tbody tr')).toHaveCount(5);
  await expect(qualityPanel(page).locator('.quality-decisions .quality-note').last()).toHaveText('Showing 5 of 5 decisions.');
  await expect(table.locator('tbody tr').first().locator('td').nth(4)).toHaveText(/^ABDC/);

  await qualityPanel(page).getByRole('button', { name: 'Excluded', exact: true }).click();
  await expect(table.locator('tbody tr')).toHaveCount(3);
  await expect(table.locator('.status.review-state')).toHaveCount(3);
  await qualityPanel(page).getByPlaceholder('Search title, journal or author…').fill('annals');
  await expect(table.locator('tbody tr')).toHaveText(['No decisions match this view.']);
  await qualityPanel(page).getByRole('button', { name: 'Included', exact: true }).click();
  await expect(table.locator('tbody tr')).toHaveCount(2);
  await qualityPanel(page).getByLabel('Sort decisions').selectOption('year');
  await expect(table.locator('tbody tr').first()).toContainText('Second annals paper');
  const last = sent.filter(([name]) => name === 'list_screening_decisions').at(-1)?.[1];
  expect(last).toEqual({
    projectPath,
    ruleId: expect.any(String),
    decision: 'included',
    query: 'annals',
    sort: 'year',
    limit: 200,
    offset: 0,
  });

  await qualityPanel(page).locator('.results-toggle').click();
  await expect(qualityPanel(page).locator('.results-toggle')).toHaveText('Review results (1 run) ▾');
  await expect(qualityPanel(page).locator('.quality-history')).toHaveCount(0);

  // Leaving the sheet discards everything but the saved runs.
  await showSheet(page, 'Overview');
  await showSheet(page, 'Journals');
  await expect(qualityPanel(page).locator('.results-toggle')).toHaveText('Review results (1 run) ▾');
  await expect(qualityPanel(page).locator('.quality-result')).toHaveCount(0);
});

test('two hundred decisions scroll inside their box down to the last one', async ({ page, request }) => {
  const csv = [
    'Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document',
    ...Array.from(
      { length: 250 },
      (_, i) => `"Doe J.",Decision ${String(i + 1).padStart(3, '0')},2020,Academy of Management Annals,1,10.8/${i},,Article,English`,
    ),
  ].join('\n');
  const projectPath = await makeProject(request, 'ManyDecisions', csv);
  await screen(request, projectPath, 'ABDC 2025 ≥ A');
  await openPage(page);
  await openInPage(page, request, projectPath, 'ManyDecisions');
  await showSheet(page, 'Journals');
  await qualityPanel(page).locator('.results-toggle').click();
  const titles = qualityPanel(page).locator('.decisions-table tbody td:nth-child(2) strong');
  await expect(titles.first()).toHaveText('Decision 001');
  await expect(qualityPanel(page).locator('.quality-decisions .quality-note').last()).toHaveText(
    `Showing 200 of 250 decisions — export the CSV for the complete list.`,
  );
  const box = qualityPanel(page).locator('.decisions-scroll');
  await box.scrollIntoViewIfNeeded();
  await expect(async () => {
    await box.evaluate((element) => element.scrollTo(0, element.scrollHeight));
    await settled(page);
    expect(await titles.last().textContent()).toBe('Decision 200');
    expect(await inView(titles.last())).toBe(true);
  }).toPass();
});

test('rows switched off disable Apply, and a refused run shows its sentence', async ({ page, request }) => {
  await openPanel(page, request, 'Refusals');
  await qualityRow(page, 'ABDC').locator('select').nth(0).selectOption('2019');
  await qualityRow(page, 'ABDC').locator('.quality-name').click();
  await expect(qualityRow(page, 'ABDC').locator('select').first()).toBeDisabled();
  await expect(apply(page)).toBeDisabled();
  await expect(apply(page)).toHaveAttribute('title', 'Enable at least one ranking list.');
  // Each checkbox is named by its criterion alone, not by its fields' values.
  await qualityPanel(page).getByRole('checkbox', { name: 'ABDC', exact: true }).check();
  await expect(qualityRow(page, 'ABDC').locator('select').first()).toHaveValue('2019');
  await qualityRow(page, 'ABDC').locator('input[type="checkbox"]').uncheck();

  await qualityRow(page, 'Publication years').locator('input[type="checkbox"]').check();
  await expect(apply(page)).toBeEnabled();
  await apply(page).click();
  await expect(qualityPanel(page).locator('.quality-error')).toHaveText(
    'Set at least one criterion — a publication window, document type, language, or ranking list.',
  );
  await expect(qualityPanel(page).locator('.quality-result')).toHaveCount(0);
  await expect(apply(page)).toHaveText('Apply filter to this project');
});

test('exports the decisions of the current class, never over an existing file', async ({ page, request }) => {
  const folder = tempFolder('quality-export');
  await openPanel(page, request, 'Export decisions', folder);
  await apply(page).click();
  await expect(qualityPanel(page).locator('.quality-counts')).toBeVisible();
  await qualityPanel(page).getByRole('button', { name: 'Excluded', exact: true }).click();
  await qualityPanel(page).getByPlaceholder('Search title, journal or author…').fill('no match at all');
  const exportButton = qualityPanel(page).getByRole('button', { name: 'Export excluded CSV' });

  // Cancelled: no message, and the button is back.
  await exportButton.click();
  await expect(exportButton).toBeEnabled();
  await expect(qualityPanel(page).locator('.export-note')).toHaveCount(0);
  expect((await dialogCalls(request)).at(-1)?.options).toEqual({
    defaultPath: 'screening-excluded.csv',
    filters: [{ name: 'CSV', extensions: ['csv'] }],
  });

  const target = join(folder, 'excluded.csv');
  await queueDialogAnswers(request, [target]);
  await exportButton.click();
  await expect(qualityPanel(page).locator('.export-note')).toHaveText('3 decisions exported.');
  expect(existsSync(target)).toBe(true);

  const taken = join(folder, 'taken.csv');
  writeFileSync(taken, 'keep');
  await queueDialogAnswers(request, [taken]);
  await exportButton.click();
  await expect(qualityPanel(page).locator('.export-note')).toHaveText('Choose a new filename for this export.');
  expect(readFileSync(taken, 'utf8')).toBe('keep');
});
