import { expect, test, type Page } from '@playwright/test';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { makeProject, openInPage, requireCommand, showSheet, tempFolder, writtenText } from './projects';
import { dialogCalls, openPage, queueDialogAnswers, removeRecentFile, resetBridge, settled } from './support';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const packButton = (page: Page) => page.locator('.page-heading .btn.primary');

async function openSummary(page: Page, request: Parameters<typeof makeProject>[0], name: string, folder: string) {
  const projectPath = await makeProject(request, name, undefined, folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, name);
  await showSheet(page, 'Summary');
  await expect(page.locator('.summary-table')).toBeVisible();
}

test('writes the pack with its tables and the three figures, then flashes "Saved"', async ({ page, request }) => {
  const folder = tempFolder('pack');
  await openSummary(page, request, 'Review & <co>', folder);
  const pack = join(folder, 'pack.doc');
  await queueDialogAnswers(request, [pack]);
  await packButton(page).click();
  await expect(packButton(page)).toHaveText('Saved');
  await expect(packButton(page)).toHaveClass(/copied-flash/);

  const doc = writtenText(pack);
  expect(doc.startsWith('<html xmlns:o="urn:schemas-microsoft-com:office:office"')).toBe(true);
  expect(doc).toContain('<title>Review &amp; &lt;co&gt;</title>');
  expect(doc).toContain('<h1>Review &amp; &lt;co&gt;</h1>');
  expect(doc).toContain('a single dataset of 5 documents published in 3 journals over 2020–2022.');
  expect(doc).toContain('averaging 249.40 per document, with 60.0% of documents cited at least once.');
  expect(doc.match(/<p><img src="data:image\/png;base64,[A-Za-z0-9+/=]+" style="width:6.5in"><\/p>/g)).toHaveLength(3);
  expect(Array.from(doc.matchAll(/<p class="tnum">([^<]+)<\/p>/g), (m) => m[1])).toEqual([
    'Method (draft)',
    'Table 1',
    'Figure 1',
    'Table 2',
    'Figure 2',
    'Figure 3',
    'Table 3',
    'Table 4',
    'Table 5',
    'Table 6',
  ]);
  expect(doc).toContain('<tr class="last"><td>Annual growth rate (%)</td><td>41.4</td></tr>');
  expect(doc).toContain(
    '<tr class="last"><td>Journal, Nobody Rates</td><td>1</td><td>0</td><td>—</td><td>—</td><td>—</td></tr>',
  );
  expect((await dialogCalls(request)).at(-1)?.options).toEqual({
    defaultPath: 'Review & <co>-publication-pack.doc',
    filters: [{ name: 'Word document', extensions: ['doc'] }],
  });
  await expect(packButton(page)).toHaveText('Publication pack (Word)');
});

test('a cancelled dialog shows nothing; a refused write says why and flashes nothing', async ({ page, request }) => {
  const folder = tempFolder('pack-refused');
  await openSummary(page, request, 'Quiet', folder);
  await packButton(page).click();
  await expect.poll(async () => (await dialogCalls(request)).length).toBe(2);
  await settled(page);
  await expect(packButton(page)).toHaveText('Publication pack (Word)');

  const nowhere = join(folder, 'missing-folder', 'pack.doc');
  await queueDialogAnswers(request, [nowhere]);
  await packButton(page).click();
  await expect(page.locator('.save-note-text.failed')).toHaveText('Choose a folder that exists.');
  await expect(packButton(page)).toHaveText('Publication pack (Word)');
  expect(existsSync(nowhere)).toBe(false);
  await expect(page.locator('.quality-error')).toHaveCount(0);
});
