import { expect, test, type Page } from '@playwright/test';
import { dirname, join } from 'node:path';
import { inView, ipc, openPage, queueDialogAnswers, recordCommands, resetBridge, settled } from './support';
import { PAPERS_CSV, screen, showSheet } from './projects';
import { clearRecentProjects, failCommand, holdCommand, makeProject, openInPage, papersCsv, tempFolder } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

test.afterEach(async ({ request }) => {
  await ipc(request, 'set_title_matching', { level: 1 });
});

const sheet = (page: Page) => page.locator('.papers-page');
const footer = (page: Page) => sheet(page).locator('.table-footer .footer-count');
const titles = (page: Page) => sheet(page).locator('tbody .paper-title');

async function showPapers(page: Page) {
  await page.getByRole('tab', { name: /Papers/ }).click();
}

test('without a dataset only the card shows and nothing is sent', async ({ page }) => {
  await openPage(page);
  const sent = recordCommands(page);
  await showPapers(page);
  await expect(sheet(page).locator('h2')).toHaveText('No dataset loaded');
  await expect(sheet(page)).toContainText(
    'Import Scopus, Web of Science or BibTeX files — or reopen a saved project — and every record will appear here for inspection. Nothing is shown that was not read from your own data.',
  );
  await expect(sheet(page).locator('table')).toHaveCount(0);
  await settled(page);
  expect(sent).toEqual([]);
});

test('pages of fifty: paging, search back to the first page, sort keeps the page', async ({ page, request }) => {
  const folder = tempFolder('papers');
  const fifty = await makeProject(request, 'Fifty', papersCsv(50), folder);
  const many = await makeProject(request, 'Many', papersCsv(151), folder);
  await openPage(page);
  await openInPage(page, request, fifty, 'Fifty');
  await showPapers(page);
  await expect(footer(page)).toHaveText('Showing 1–50 of 50 records');
  await expect(sheet(page).locator('.pager')).toHaveCount(0);
  await expect(sheet(page).locator('thead th')).toHaveText(['Title & authors', 'Year', 'Journal', 'Citations', 'DOI']);
  await expect(sheet(page).locator('thead th .col-resizer')).toHaveCount(5);
  // The rows scroll inside the table's box, down to the last of the page.
  await sheet(page).locator('.table-scroll').evaluate((box) => box.scrollTo(0, box.scrollHeight));
  await expect(titles(page).last()).toHaveText('Paper 050');
  await expect(titles(page).last()).toBeInViewport();

  await openInPage(page, request, many, 'Many');
  const sent = recordCommands(page);
  await showPapers(page);
  const grouped = await page.evaluate(() => new Intl.NumberFormat().format(151));
  await expect(sheet(page).locator('.subtitle')).toHaveText(`${grouped} records from Many.csv — all searchable.`);
  const pager = sheet(page).locator('.pager');
  await expect(pager.getByRole('button', { name: 'Previous' })).toBeDisabled();
  await expect(pager.locator('.page-number')).toHaveText('1');
  await pager.getByRole('button', { name: 'Next' }).click();
  await pager.getByRole('button', { name: 'Next' }).click();
  await pager.getByRole('button', { name: 'Next' }).click();
  await expect(footer(page)).toHaveText(`Showing 151–151 of ${grouped} records`);
  await expect(pager.locator('.page-number')).toHaveText('4');
  await expect(pager.getByRole('button', { name: 'Next' })).toBeDisabled();
  await expect(titles(page)).toHaveText(['Paper 151']);
  await pager.getByRole('button', { name: 'Previous' }).click();
  await expect(pager.locator('.page-number')).toHaveText('3');
  await expect(footer(page)).toHaveText(`Showing 101–150 of ${grouped} records`);

  // Another sort stays on page 3 of the new order.
  await sheet(page).getByRole('combobox', { name: 'Sort' }).selectOption({ label: 'Most cited' });
  await expect(titles(page).first()).toHaveText('Paper 051');
  await expect(pager.locator('.page-number')).toHaveText('3');
  // Typing returns to the first page.
  await sheet(page).getByPlaceholder('Search title, author, journal, DOI…').fill('Paper 1');
  await expect(footer(page)).toHaveText('Showing 1–50 of 52 records');
  await expect(pager.locator('.page-number')).toHaveText('1');
  await sheet(page).getByPlaceholder('Search title, author, journal, DOI…').fill('nothing like this');
  await expect(footer(page)).toHaveText('Showing 0–0 of 0 records');
  await expect(titles(page)).toHaveCount(0);

  const requests = sent.filter(([name]) => name === 'list_papers').map(([, args]) => args);
  expect(requests[0]).toEqual({ projectPath: many, query: '', sort: null, limit: 50, offset: 0 });
  expect(requests).toContainEqual({ projectPath: many, query: '', sort: 'citations', limit: 50, offset: 100 });
  expect(requests).toContainEqual({ projectPath: many, query: 'Paper 1', sort: 'citations', limit: 50, offset: 0 });
  expect(sent.filter(([name]) => name === 'list_import_duplicates')).toEqual([
    ['list_import_duplicates', { projectPath: many }],
  ]);

  // Leaving the sheet and coming back starts afresh.
  await page.getByRole('tab', { name: 'Overview' }).click();
  await showPapers(page);
  await expect(sheet(page).getByPlaceholder('Search title, author, journal, DOI…')).toHaveValue('');
  await expect(sheet(page).getByRole('combobox', { name: 'Sort' })).toHaveValue('source');
  await expect(footer(page)).toHaveText(`Showing 1–50 of ${grouped} records`);
});

test('only the latest page request counts', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Racing', papersCsv(30));
  await openPage(page);
  await openInPage(page, request, projectPath, 'Racing');
  await showPapers(page);
  await expect(footer(page)).toHaveText('Showing 1–30 of 30 records');

  // The answer for "Paper 01" arrives last, after the one for "Paper 02".
  let holdFirst = true;
  let release!: () => void;
  const released = new Promise<void>((done) => (release = done));
  await page.route('**/ipc', async (route) => {
    const [name, args] = JSON.parse(route.request().postData() ?? '[]');
    if (name === 'list_papers' && JSON.parse(args).query === 'Paper 01' && holdFirst) {
      holdFirst = false;
      await released;
    }
    await route.continue();
  });
  const search = sheet(page).getByPlaceholder('Search title, author, journal, DOI…');
  await search.fill('Paper 01');
  await search.fill('Paper 02');
  await expect(footer(page)).toHaveText('Showing 1–10 of 10 records');
  release();
  await settled(page);
  await expect(titles(page).first()).toHaveText('Paper 020');
  await expect(footer(page)).toHaveText('Showing 1–10 of 10 records');
});

test('samples stand in until the first page arrives or when it fails', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Samples', papersCsv(3));
  await openPage(page);
  await openInPage(page, request, projectPath, 'Samples');
  const held = await holdCommand(page, 'list_papers');
  await showPapers(page);
  await expect(sheet(page).locator('.subtitle')).toHaveText(
    '3 records read from Samples.csv; save as a project to browse them all.',
  );
  await expect(footer(page)).toHaveText('Showing 3 records');
  await expect(sheet(page).locator('.pager')).toHaveCount(0);
  held.release();
  await expect(sheet(page).locator('.subtitle')).toHaveText('3 records from Samples.csv — all searchable.');

  await page.unrouteAll();
  await failCommand(page, 'list_papers', 'The paper list could not be read.');
  const search = sheet(page).getByPlaceholder('Search title, author, journal, DOI…');
  await search.fill('author 1');
  await expect(sheet(page).locator('.subtitle')).toContainText('save as a project to browse them all.');
  await expect(titles(page)).toHaveText(['Paper 002']);
  await expect(footer(page)).toHaveText('Showing 1 records');
  // The samples are searched without their DOI.
  await search.fill('10.9/1');
  await expect(footer(page)).toHaveText('Showing 0 records');
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('the duplicates ledger lists each pair and restores a record', async ({ page, request }) => {
  // At the standard level "The Alpha study" and "Alpha study" are one title;
  // read at the exact level, the kept record of that duplicate is not found.
  await ipc(request, 'set_title_matching', { level: 1 });
  const csv = [
    'Title,Authors,Year,Source title,DOI',
    'The Alpha study,Doe,2020,J,',
    'Alpha study,Roe,2020,J,',
    'Beta,Poe,2021,K,10.5/beta',
    'Beta again,Poe,,K,10.5/BETA',
  ].join('\n');
  const projectPath = await makeProject(request, 'Ledger', csv);
  await ipc(request, 'set_title_matching', { level: 0 });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Ledger');
  const sent = recordCommands(page);
  await showPapers(page);
  const toggle = sheet(page).getByRole('button', { name: 'Removed duplicates (2)' });
  await toggle.click();
  const ledger = sheet(page).locator('.duplicates-ledger');
  await expect(ledger.locator('.ledger-heading')).toHaveText(
    'Duplicates removed during import — each shown with the record kept in its place. Disagree with one? Restore it.',
  );
  expect(await ledger.locator('.ledger-heading').evaluate((h) => getComputedStyle(h).textTransform)).toBe('uppercase');
  const pairs = ledger.locator('.ledger-pair');
  await expect(pairs.locator('.kept')).toHaveText(['KeptAlpha study—', 'KeptBetaLedger.csv']);
  await expect(pairs.locator('.removed')).toHaveText([
    'RemovedAlpha studyLedger.csv · row 3 · 2020 · no DOI · Same title and year',
    'RemovedBeta againLedger.csv · row 5 · — · 10.5/beta · Same DOI',
  ]);
  await expect(pairs.first().getByRole('button', { name: 'Not a duplicate — restore' })).toHaveAttribute(
    'title',
    'Not a duplicate? Add this record back into the dataset.',
  );
  await expect(sheet(page).getByRole('button', { name: 'Hide removed duplicates' })).toBeVisible();

  await pairs.first().getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await expect(ledger.locator('.ledger-message')).toHaveText('“Alpha study” restored into the dataset.');
  await expect(pairs).toHaveCount(1);
  // The page follows the project: the restored record is in it.
  await expect(footer(page)).toHaveText('Showing 1–3 of 3 records');

  // Restored behind the sheet's back: the second press gets the sentence.
  await ipc(request, 'restore_duplicate', { projectPath, fileName: 'Ledger.csv', sourceRow: 5 });
  await pairs.first().getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await expect(ledger.locator('.ledger-message')).toHaveText('That record has already been restored.');
  expect(sent.filter(([name]) => name === 'restore_duplicate')).toEqual([
    ['restore_duplicate', { projectPath, fileName: 'Ledger.csv', sourceRow: 3 }],
    ['restore_duplicate', { projectPath, fileName: 'Ledger.csv', sourceRow: 5 }],
  ]);

  // A new search shows the record restored behind the sheet's back too; when
  // the list empties the ledger goes.
  await sheet(page).getByPlaceholder('Search title, author, journal, DOI…').fill('a');
  await expect(footer(page)).toHaveText('Showing 1–4 of 4 records');
  await page.getByRole('tab', { name: 'Overview' }).click();
  await showPapers(page);
  await expect(sheet(page).locator('.ledger-toggle')).toHaveCount(0);
  await expect(sheet(page).locator('.duplicates-ledger')).toHaveCount(0);
});

test('after a restore every count on the page is the project’s own', async ({ page, request }) => {
  // Seven rows: one duplicate and one untitled row are left out, five saved.
  const projectPath = await makeProject(request, 'Counts', PAPERS_CSV);
  await screen(request, projectPath, 'ABDC 2025 ≥ A');
  await openPage(page);
  await openInPage(page, request, projectPath, 'Counts');
  await showPapers(page);
  await expect(footer(page)).toHaveText('Showing 1–5 of 5 records');
  await sheet(page).getByRole('button', { name: 'Removed duplicates (1)' }).click();
  await sheet(page).getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await expect(sheet(page).locator('.ledger-message')).toHaveText('“Annals paper” restored into the dataset.');

  await expect(sheet(page).locator('.subtitle')).toHaveText('6 records from Counts.csv — all searchable.');
  await expect(footer(page)).toHaveText('Showing 1–6 of 6 records');
  await expect(page.getByRole('tab', { name: /^Papers/ }).locator('.tab-badge')).toHaveText('6');
  await expect(page.locator('.switcher-sub')).toHaveText('6 imported records');
  await expect(page.locator('.papers-page')).toBeVisible();

  await showSheet(page, 'Journals');
  await expect(page.locator('.journals-page .page-heading .subtitle')).toHaveText(/^Your 6 papers appeared in 3 journals\./);
  await expect(page.locator('.journals-table tr', { hasText: 'Academy of Management Annals' }).locator('td').nth(1)).toHaveText('3');
  await showSheet(page, 'PRISMA');
  await expect(page.locator('.prisma-diagram [data-box="screened"] text')).toHaveText(['Records screened', 'n = 6']);
  await expect(page.locator('.prisma-diagram [data-box="removed"] text')).toHaveText([
    'Records removed before screening:',
    'Duplicates (n = 0)',
    'Other reasons (n = 1)',
  ]);
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  await expect(page.locator('.export-actions .btn.primary')).toHaveText('Export 6 records (CSV)');
  await queueDialogAnswers(request, [join(dirname(projectPath), 'restored.csv')]);
  await page.locator('.export-actions .btn.primary').click();
  await expect(page.locator('.export-message')).toHaveText('6 records exported successfully.');
});

test('a restore whose project cannot be read again says how to see the new count', async ({ page, request }) => {
  // Two duplicates, so that the ledger and its message stay after one restore.
  const projectPath = await makeProject(request, 'Unread', [PAPERS_CSV, PAPERS_CSV.split('\n')[3]].join('\n'));
  await openPage(page);
  await openInPage(page, request, projectPath, 'Unread');
  await showPapers(page);
  await sheet(page).getByRole('button', { name: 'Removed duplicates (2)' }).click();
  await failCommand(page, 'open_project', 'The project could not be opened.');
  await sheet(page).getByRole('button', { name: 'Not a duplicate — restore' }).first().click();
  await expect(sheet(page).locator('.ledger-message')).toHaveText(
    '“Annals paper” restored into the dataset. Reopen the project to see it in the record count.',
  );
  await expect(page.getByRole('tab', { name: /^Papers/ }).locator('.tab-badge')).toHaveText('5');
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('restoring from the keyboard keeps the focus in the ledger, on its heading once the last pair is gone', async ({
  page,
  request,
}) => {
  const csv = [
    'Title,Authors,Year,Source title,DOI',
    'Alpha,Doe,2020,J,10.5/a',
    'Alpha copy,Doe,2020,J,10.5/A',
    'Beta,Poe,2021,K,10.5/b',
    'Beta copy,Poe,2021,K,10.5/B',
  ].join('\n');
  const projectPath = await makeProject(request, 'KeyLedger', csv);
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyLedger');
  await showPapers(page);
  await sheet(page).getByRole('button', { name: 'Removed duplicates (2)' }).click();
  const buttons = sheet(page).getByRole('button', { name: 'Not a duplicate — restore' });
  await buttons.first().focus();
  await page.keyboard.press('Enter');
  await expect(sheet(page).locator('.ledger-pair')).toHaveCount(1);
  await expect(buttons).toBeFocused();
  await page.keyboard.press('Enter');
  // The ledger stays for what the last restore said; only its toggle goes.
  await expect(sheet(page).locator('.ledger-pair')).toHaveCount(0);
  await expect(sheet(page).locator('.ledger-toggle')).toHaveCount(0);
  await expect(sheet(page).locator('.ledger-message')).toHaveText('“Beta copy” restored into the dataset.');
  await expect(sheet(page).locator('.ledger-heading')).toBeFocused();
});

test('a long ledger scrolls to its last pair and restores that one', async ({ page, request }) => {
  const originals = papersCsv(300).split('\n');
  const copies = originals.slice(1).map((line) => line.replace(/,Paper (\d+),/, ',Paper $1 copy,'));
  const projectPath = await makeProject(request, 'LongLedger', [...originals, ...copies].join('\n'));
  await openPage(page);
  await openInPage(page, request, projectPath, 'LongLedger');
  const sent = recordCommands(page);
  await showPapers(page);
  await sheet(page).getByRole('button', { name: 'Removed duplicates (300)' }).click();
  const ledger = sheet(page).locator('.duplicates-ledger');
  const removed = ledger.locator('.ledger-pair .removed strong');
  await expect(removed.first()).toHaveText('Paper 001 copy');
  const last = ledger.locator('.ledger-pair').last();
  // The foot of the ledger, looked for again as the pairs drawn on the way
  // turn out taller or shorter than guessed.
  await expect(async () => {
    await page.evaluate(() => {
      const bottom = document.querySelector('.ledger-pairs')!.getBoundingClientRect().bottom;
      window.scrollBy(0, bottom - innerHeight + 40);
    });
    await settled(page);
    expect(await last.locator('.removed strong').textContent()).toBe('Paper 300 copy');
    expect(await inView(last)).toBe(true);
  }).toPass();
  await expect(last.locator('.removed .ledger-line')).toHaveText('LongLedger.csv · row 601 · 2019 · 10.9/299 · Same DOI');
  await last.getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await expect(ledger.locator('.ledger-message')).toHaveText('“Paper 300 copy” restored into the dataset.');
  expect(sent.filter(([name]) => name === 'restore_duplicate')).toEqual([
    ['restore_duplicate', { projectPath, fileName: 'LongLedger.csv', sourceRow: 601 }],
  ]);
  await page.getByRole('tab', { name: 'Overview' }).click();
  await showPapers(page);
  await expect(sheet(page).getByRole('button', { name: 'Removed duplicates (299)' })).toBeVisible();
});
