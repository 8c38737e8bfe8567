import { expect, test, type Page } from '@playwright/test';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dialogCalls, ipc, openPage, queueDialogAnswers, recordCommands, resetBridge } from './support';
import { clearRecentProjects, SCOPUS_CSV, SCOPUS_HEADER, holdCommand, papersCsv, tempFolder, writeSource } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

const studio = (page: Page) => page.getByRole('dialog');
const OPEN_OPTIONS = {
  multiple: true,
  directory: false,
  filters: [
    { name: 'All supported exports', extensions: ['csv', 'xlsx', 'xlsm', 'xls', 'ods', 'txt', 'tsv', 'bib', 'bibtex'] },
    { name: 'All files', extensions: ['*'] },
  ],
};

async function openStudio(page: Page) {
  await page.getByRole('button', { name: 'Add data' }).click();
  await expect(studio(page)).toBeVisible();
}

async function choose(page: Page, request: Parameters<typeof queueDialogAnswers>[0], paths: string | string[]) {
  await queueDialogAnswers(request, [paths]);
  await studio(page).getByRole('button', { name: 'Choose files' }).click();
}

test('one Scopus export: recognised, saved as a project and opened', async ({ page, request }) => {
  const folder = tempFolder('import');
  const source = writeSource(folder, 'scopus.csv', SCOPUS_CSV);
  await openPage(page);
  const sent = recordCommands(page);
  await openStudio(page);
  const dialog = studio(page);
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();
  await expect(dialog).toContainText('IMPORT STUDIO');
  await expect(dialog.locator('.step-caption')).toHaveText(['Choose file', 'Inspect', 'Save project']);
  await expect(dialog.locator('.step.done')).toHaveCount(1);
  await expect(dialog).toContainText('Your research data never leaves this device.');

  await choose(page, request, source);
  await expect(dialog.getByRole('heading', { name: 'Dataset recognized' })).toBeVisible();
  expect((await dialogCalls(request))[0]).toEqual({ command: 'plugin:dialog|open', options: OPEN_OPTIONS });
  expect(sent.find(([name]) => !name.startsWith('plugin:'))).toEqual(['inspect_import_many', { paths: [source] }]);
  await expect(dialog.locator('.step.done')).toHaveCount(2);
  const band = dialog.locator('.recognized');
  await expect(band.locator('strong')).toHaveText('Scopus CSV recognized');
  await expect(band).toContainText('scopus.csv · 4 records · 1 duplicates will be skipped');
  await expect(band).toContainText('Ready to review');
  await expect(dialog.locator('.recognition-tile')).toHaveText([
    '7core fields mapped',
    '3records ready',
    '1items need review',
  ]);
  await expect(dialog.locator('.issue-preview-row')).toHaveCount(1);
  await expect(dialog.locator('.issue-preview-row strong')).toHaveText('Duplicate records');

  // One file with a duplicate: the toggle shows the sample but no file cards.
  const toggle = dialog.getByRole('button', { name: 'Show file-by-file breakdown and skipped duplicates ▾' });
  await toggle.click();
  await expect(dialog.locator('.merge-file')).toHaveCount(0);
  await expect(dialog.locator('.duplicate-samples-title')).toHaveText(
    'Skipped duplicates — the full list stays reviewable in the saved project',
  );
  await expect(dialog.locator('.duplicate-sample')).toHaveText([
    'Beta analysis2021 · Journal of Finance · 10.1/b · Same DOI · scopus.csv',
  ]);
  await dialog.getByRole('button', { name: 'Hide file breakdown ▴' }).click();
  await expect(dialog.locator('.duplicate-sample')).toHaveCount(0);

  await dialog.getByRole('button', { name: 'Continue' }).click();
  await expect(dialog.getByRole('heading', { name: 'Create your Corvane project' })).toBeVisible();
  await expect(dialog.locator('.step.done')).toHaveCount(3);
  await expect(dialog.locator('.save-facts > div')).toHaveText([
    'SourceScopus CSV',
    'Records4',
    'Journal matching2 of 3 matched',
  ]);

  // Cancelling the save dialog changes nothing.
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect.poll(async () => (await dialogCalls(request)).length).toBe(2);
  expect((await dialogCalls(request))[1]).toEqual({
    command: 'plugin:dialog|save',
    options: { defaultPath: 'scopus.corvane', filters: [{ name: 'Corvane Project', extensions: ['corvane'] }] },
  });
  await expect(dialog.getByRole('button', { name: 'Save .corvane project' })).toBeEnabled();
  await expect(dialog.locator('.import-error')).toHaveCount(0);

  // Saving onto an existing project shows the sentence; another name works.
  const taken = join(folder, 'taken.corvane');
  await queueDialogAnswers(request, [taken]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(page.locator('.switcher-title')).toHaveText('taken');
  await openStudio(page);
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();
  await choose(page, request, [source]);
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await queueDialogAnswers(request, [taken]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog.locator('.import-error')).toHaveText(
    '!A project already exists at that location. Choose a new project name.',
  );
  // The message stays through Back and Continue until the next action.
  await dialog.getByRole('button', { name: 'Back' }).click();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await expect(dialog.locator('.import-error')).toHaveCount(1);

  const fresh = join(folder, 'fresh.corvane');
  await queueDialogAnswers(request, [fresh]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);
  expect(existsSync(fresh)).toBe(true);
  await expect(page.locator('.switcher-title')).toHaveText('fresh');
  await expect(page.locator('.overview-page h1')).toHaveText('scopus.csv');
  await expect(page.locator('.overview-page .subtitle')).toContainText('Scopus CSV recognized successfully.');
  await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '2');
  const commits = sent.filter(([name]) => name === 'commit_import_many');
  expect(commits.at(-1)).toEqual(['commit_import_many', { sourcePaths: [source], projectPath: fresh, mapping: null }]);
  expect(sent.at(-1)).toEqual(['register_recent_project', { projectPath: fresh }]);
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('several files merge; more than five duplicates name the first five', async ({ page, request }) => {
  const folder = tempFolder('merge');
  const first = writeSource(folder, 'first.csv', papersCsv(8));
  const second = writeSource(folder, 'second.csv', papersCsv(7));
  await openPage(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, [first, second]);
  await expect(dialog.locator('.recognized strong')).toHaveText('Merged import recognized');
  await expect(dialog.locator('.recognized')).toContainText('2 source files · 15 records · 7 duplicates will be skipped');
  await dialog.getByRole('button', { name: /Show file-by-file breakdown/ }).click();
  await expect(dialog.locator('.merge-file')).toHaveText([
    'first.csvScopus CSV · 8 rows · 8 kept',
    'second.csvScopus CSV · 7 rows · 0 kept · 7 duplicates skipped',
  ]);
  await expect(dialog.locator('.duplicate-samples-title')).toHaveText(
    'Skipped duplicates (first 5 of 7) — the full list stays reviewable in the saved project',
  );
  await expect(dialog.locator('.duplicate-sample')).toHaveCount(5);

  // The toggle keeps its position across a later inspection in the same dialog.
  await dialog.getByRole('button', { name: 'Back' }).click();
  await choose(page, request, [first, second]);
  await expect(dialog.locator('.merge-file')).toHaveCount(2);

  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect
    .poll(async () => (await dialogCalls(request)).at(-1))
    .toEqual({
      command: 'plugin:dialog|save',
      options: { defaultPath: '2 source files.corvane', filters: [{ name: 'Corvane Project', extensions: ['corvane'] }] },
    });
});

test('unreadable columns open the matching form; its reading is used for the project', async ({ page, request }) => {
  const folder = tempFolder('mapping');
  const odd = writeSource(folder, 'odd.csv', 'Headline,Writers,When\nAlpha,Doe\nBeta,Roe,2021\n');
  const tagged = writeSource(folder, 'refs.bib', '@article{a, title={Tagged}, author={Poe}, journal={J}, year={2020}}\n');
  await openPage(page);
  const sent = recordCommands(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, [tagged, odd]);
  await expect(dialog.getByRole('heading', { name: 'Create your Corvane project' })).toBeVisible();
  await expect(dialog.locator('.mapping-step > p').first()).toHaveText(
    'Corvane could not tell which columns hold what in odd.csv. Point them out once and the file imports like any other — an edited spreadsheet works just as well as a database export.',
  );
  await expect(dialog.locator('.mapping-step strong').first()).toHaveText('odd.csv');
  await expect(dialog.locator('.import-error')).toHaveCount(0);
  await expect(dialog.locator('.step.done')).toHaveCount(3);
  await expect(dialog.locator('.mapping-label')).toHaveText([
    'Title required',
    'Authors',
    'Year',
    'Journal / source',
    'Citations',
    'DOI',
    'ISSN',
  ]);
  const selects = dialog.locator('.mapping-row select');
  await expect(selects.first().locator('option')).toHaveText([
    '— not in this file —',
    'Headline · e.g. Alpha',
    'Writers · e.g. Doe',
    'When',
  ]);
  const read = dialog.getByRole('button', { name: 'Read the file with these columns' });
  await expect(read).toBeDisabled();
  await expect(read).toHaveAttribute('title', 'Choose the column holding titles.');
  await expect(dialog.getByRole('button', { name: 'Back' })).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Continue' })).toHaveCount(0);

  await selects.nth(0).selectOption('Headline');
  await expect(read).toBeEnabled();
  await selects.nth(0).selectOption('');
  await expect(read).toBeDisabled();
  await selects.nth(0).selectOption('Headline');

  // Not enough columns: the reader's sentence shows in the form.
  await read.click();
  await expect(dialog.locator('.import-error')).toContainText('odd.csv: Corvane could not tell which columns');
  await selects.nth(1).selectOption('Writers');
  await selects.nth(2).selectOption('When');
  await read.click();
  await expect(dialog.locator('.recognized strong')).toHaveText('Merged import recognized');
  const mapping = { title: 'Headline', authors: 'Writers', year: 'When', journal: '', citations: '', doi: '', issn: '' };
  expect(sent.filter(([name]) => name === 'inspect_import_many').at(-1)).toEqual([
    'inspect_import_many',
    { paths: [tagged, odd], mapping },
  ]);

  await dialog.getByRole('button', { name: 'Continue' }).click();
  const projectPath = join(folder, 'mapped.corvane');
  await queueDialogAnswers(request, [projectPath]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);
  expect(sent.find(([name]) => name === 'commit_import_many')).toEqual([
    'commit_import_many',
    { sourcePaths: [tagged, odd], projectPath, mapping },
  ]);
});

test('a file read without its year column offers Match columns; the project is saved with years', async ({ page, request }) => {
  const folder = tempFolder('pubyear');
  // Shaped like a Dimensions export, which names the year "PubYear".
  const source = writeSource(
    folder,
    'dimensions.csv',
    [
      '"Rank","DOI","Title","Source title","PubYear","Authors","Times cited"',
      '"1","10.1/d1","Fire and birds","Ibis","2019","Doe, Jane; Roe, Rick","3"',
      '"2","10.1/d2","Nests after fire","Auk","2021","Roe, Rick","1"',
    ].join('\n'),
  );
  await openPage(page);
  const sent = recordCommands(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, source);
  await expect(dialog.getByRole('heading', { name: 'Dataset recognized' })).toBeVisible();
  await expect(dialog.locator('.issue-preview-row')).toHaveText([
    '2Unrecognized year columnNo column of dimensions.csv was recognized as the publication year, so these records have no year. Use “Match columns” to point it out before saving.',
  ]);

  // Back from the form returns to the inspection, which is saved as it was read.
  await dialog.getByRole('button', { name: 'Match columns' }).click();
  await expect(dialog.locator('.mapping-step strong').first()).toHaveText('dimensions.csv');
  await dialog.getByRole('button', { name: 'Back' }).click();
  await expect(dialog.getByRole('heading', { name: 'Dataset recognized' })).toBeVisible();

  await dialog.getByRole('button', { name: 'Match columns' }).click();
  const selects = dialog.locator('.mapping-row select');
  // Pre-filled with what the headers gave.
  await expect
    .poll(() => selects.evaluateAll((lists) => lists.map((list) => (list as HTMLSelectElement).value)))
    .toEqual(['Title', 'Authors', '', 'Source title', 'Times cited', 'DOI', '']);
  await selects.nth(2).selectOption('PubYear');
  await dialog.getByRole('button', { name: 'Read the file with these columns' }).click();
  await expect(dialog.locator('.import-ready')).toContainText('No structural issues detected');
  await expect(dialog.getByRole('button', { name: 'Match columns' })).toHaveCount(0);

  await dialog.getByRole('button', { name: 'Continue' }).click();
  const projectPath = join(folder, 'dimensions.corvane');
  await queueDialogAnswers(request, [projectPath]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);
  const mapping = {
    title: 'Title',
    authors: 'Authors',
    year: 'PubYear',
    journal: 'Source title',
    citations: 'Times cited',
    doi: 'DOI',
    issn: '',
  };
  expect(sent.find(([name]) => name === 'commit_import_many')).toEqual([
    'commit_import_many',
    { sourcePaths: [source], projectPath, mapping },
  ]);
  const opened = await ipc(request, 'open_project', { projectPath });
  expect(opened.ok).toBe(true);
  const dataset = (opened.value as { dataset: { yearMin: number | null; yearMax: number | null } }).dataset;
  expect([dataset.yearMin, dataset.yearMax]).toEqual([2019, 2021]);
});

test('a file in another encoding shows its sentence, not the matching form', async ({ page, request }) => {
  const folder = tempFolder('encoding');
  // A tab-delimited export re-saved by a spreadsheet program as Windows-1252:
  // row 32 holds the first "ö".
  const rows = ['PT\tAU\tTI\tSO\tPY'];
  for (let i = 0; i < 30; i += 1) rows.push(`J\tDoe, J\tPaper ${i}\tIBIS\t2019`);
  rows.push('J\tMüller, K\tBirds of Köln\tIBIS\t2019');
  const source = join(folder, 'savedrecs.txt');
  writeFileSync(source, Buffer.from(rows.join('\r\n') + '\r\n', 'latin1'));
  await openPage(page);
  const sent = recordCommands(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, source);
  await expect(dialog.locator('.import-error')).toHaveText(
    '!savedrecs.txt is not in UTF-8, the text encoding Corvane reads. Save it again as UTF-8 (a spreadsheet program offers “CSV UTF-8”; a text editor, the encoding “UTF-8”) and import the saved file.',
  );
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();
  await expect(dialog.locator('.mapping-step')).toHaveCount(0);
  expect(sent.map(([name]) => name).filter((name) => !name.startsWith('plugin:'))).toEqual([
    'inspect_import_many',
    'inspect_headers',
  ]);
});

test('a new plain reading after a mapped one drops the mapping', async ({ page, request }) => {
  const folder = tempFolder('remap');
  const odd = writeSource(folder, 'odd.csv', 'Headline,Writers\nAlpha,Doe\n');
  const scopus = writeSource(folder, 'scopus.csv', SCOPUS_CSV);
  await openPage(page);
  const sent = recordCommands(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, odd);
  const selects = dialog.locator('.mapping-row select');
  await selects.nth(0).selectOption('Headline');
  await selects.nth(1).selectOption('Writers');
  await dialog.getByRole('button', { name: 'Read the file with these columns' }).click();
  await expect(dialog.locator('.recognized strong')).toHaveText('CSV recognized');
  await dialog.getByRole('button', { name: 'Back' }).click();
  await choose(page, request, scopus);
  await expect(dialog.locator('.recognized strong')).toHaveText('Scopus CSV recognized');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  const projectPath = join(folder, 'plain.corvane');
  await queueDialogAnswers(request, [projectPath]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog).toHaveCount(0);
  expect(sent.find(([name]) => name === 'commit_import_many')).toEqual([
    'commit_import_many',
    { sourcePaths: [scopus], projectPath, mapping: null },
  ]);
});

test('tagged files that cannot be read show the sentence in the Choose step', async ({ page, request }) => {
  const folder = tempFolder('tagged');
  const broken = writeSource(folder, 'empty.bib', 'nothing here\n');
  await openPage(page);
  await openStudio(page);
  const dialog = studio(page);
  // A cancelled open dialog changes nothing.
  await dialog.getByRole('button', { name: 'Choose files' }).click();
  await expect.poll(async () => (await dialogCalls(request)).length).toBe(1);
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();

  await choose(page, request, broken);
  await expect(dialog.locator('.import-error')).toHaveText('!empty.bib contains no readable BibTeX entries.');
  await expect(dialog.getByRole('heading', { name: 'Add research data' })).toBeVisible();
  await expect(dialog.locator('.mapping-step')).toHaveCount(0);
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('.app')).not.toHaveAttribute('data-import-open', 'true');

  // A new opening starts afresh; the backdrop closes it.
  await openStudio(page);
  await expect(dialog.locator('.import-error')).toHaveCount(0);
  await page.mouse.click(5, 5);
  await expect(dialog).toHaveCount(0);
});

test('a save that completes after the dialog was closed still opens the project', async ({ page, request }) => {
  const folder = tempFolder('late');
  const source = writeSource(folder, 'late.csv', `${SCOPUS_HEADER}\n"Doe J.",Only paper,2020,Accounting Review,1,10.1/x,,Article,English`);
  await openPage(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, source);
  await dialog.getByRole('button', { name: 'Continue' }).click();
  const commit = await holdCommand(page, 'commit_import_many');
  const projectPath = join(folder, 'late.corvane');
  await queueDialogAnswers(request, [projectPath]);
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect(dialog.getByRole('button', { name: 'Saving project…' })).toBeDisabled();
  await expect(dialog.getByRole('button', { name: 'Back' })).toBeEnabled();
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toHaveCount(0);
  commit.release();
  await expect(page.locator('.switcher-title')).toHaveText('late');
  await expect(page.locator('.overview-page h1')).toHaveText('late.csv');
});

test('a BibTeX export proposes its stem, and the save step names no file kind', async ({ page, request }) => {
  const folder = tempFolder('bibtex');
  const source = writeSource(
    folder,
    'scopus_m.bib',
    '@article{a, title={Tagged paper}, author={Poe, Edgar and Doe, Jane}, journal={Journal of Finance}, year={2020}}\n',
  );
  await openPage(page);
  await openStudio(page);
  const dialog = studio(page);
  await choose(page, request, source);
  await expect(dialog.locator('.recognized strong')).toHaveText('BibTeX recognized');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await expect(dialog.locator('.save-step > p')).toHaveText(
    'Corvane will create a private project containing your records, import history and preferences. Your original files remain unchanged.',
  );
  await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
  await expect
    .poll(async () => (await dialogCalls(request)).at(-1))
    .toEqual({
      command: 'plugin:dialog|save',
      options: { defaultPath: 'scopus_m.corvane', filters: [{ name: 'Corvane Project', extensions: ['corvane'] }] },
    });
});
