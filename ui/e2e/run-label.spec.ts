import { expect, test } from '@playwright/test';
import { DEFAULT_RULE, makeProject, openInPage, qualityPanel, qualityRow, screen, showSheet } from './projects';
import { openPage, recordCommands, removeRecentFile, resetBridge } from './support';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});


test('a run is named by its required pieces and its alternative lists', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Run label');
  // Saved before labels told the required pieces from the alternatives.
  const stored = '2015–2024 or ABDC 2025 ≥ A';
  await screen(request, projectPath, stored, { ...DEFAULT_RULE, yearFrom: 2015, yearTo: 2024 });

  const sent = recordCommands(page);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Run label');
  await showSheet(page, 'Journals');
  await qualityRow(page, 'Publication years').locator('input[type="checkbox"]').check();
  await qualityPanel(page).getByLabel('Publication years from').fill('2015');
  await qualityPanel(page).getByLabel('Publication years to').fill('2021');
  await qualityRow(page, 'Document types').locator('input[type="checkbox"]').check();
  await expect(qualityPanel(page).getByRole('textbox', { name: 'Document types', exact: true })).toHaveValue('Article, Review');
  await qualityRow(page, 'ABS / AJG 2024').locator('input[type="checkbox"]').check();
  await qualityPanel(page).getByLabel('ABS / AJG minimum grade').selectOption('3');
  await qualityPanel(page).locator('.quality-actions .btn.primary').click();

  const label = '2015–2021 · Article/Review · ABDC 2025 ≥ A or ABS ≥ 3';
  await expect(qualityPanel(page).locator('.quality-result .quality-note')).toHaveText(
    `Rule saved as “${label}”. Excluded papers remain in the project with their decision recorded.`,
  );
  expect(sent.find(([name]) => name === 'apply_quality_screening')?.[1]).toMatchObject({
    label,
    rule: {
      abdc: { edition: '2025', minGrade: 'A' },
      abs: { minGrade: '3' },
      yearFrom: 2015,
      yearTo: 2021,
      documentTypes: ['Article', 'Review'],
    },
  });
  await expect(qualityPanel(page).locator('.quality-decisions h4')).toHaveText(`Decisions — ${label}`);
  await expect(qualityPanel(page).locator('.history-run .history-label')).toHaveText([label, stored]);
});
