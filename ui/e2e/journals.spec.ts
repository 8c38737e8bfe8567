import { expect, test, type Page } from '@playwright/test';
import { rmSync } from 'node:fs';
import { inView, ipc, openPage, recordCommands, resetBridge, settled } from './support';
import { clearRecentProjects, failCommand, makeProject, openInPage, tempFolder } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
  await ipc(request, 'set_title_matching', { level: 1 });
});

test.afterEach(async ({ request }) => {
  await ipc(request, 'set_title_matching', { level: 1 });
});

// Journals whose ratings agree between the small lists of a plain build and
// the full lists: 4OR is ABDC B by its ISSN, the Annals ABDC A* and FT50 by
// name, the Accounting Review ABS 4* and FT50 by its ISSN; Nature is on none.
const JOURNALS_CSV = [
  'Authors,Title,Year,Source title,Cited by,DOI,ISSN',
  'A,P1,2020,Academy of Management Annals,1,10.1/1,',
  'B,P2,2020,4OR,1,10.1/2,1619-4500',
  'C,P3,2020,Accounting Review,1,10.1/3,0001-4826',
  'D,P4,2021,Nature,1,10.1/4,',
  'E,P5,2021,Nature,1,10.1/5,',
  'F,P6,2021,Accounting Review,1,10.1/6,0001-4826',
  'G,P7,2022,4OR,1,10.1/7,',
].join('\n');

const sheet = (page: Page) => page.locator('.journals-page');
const names = (page: Page) => sheet(page).locator('tbody .journal-name');
const search = (page: Page) => sheet(page).getByPlaceholder('Search journal, ISSN or publisher…');

async function showJournals(page: Page) {
  await page.getByRole('tab', { name: /Journals/ }).click();
  await expect(sheet(page)).toBeVisible();
}

test('without a dataset only the empty card shows', async ({ page }) => {
  await openPage(page);
  const sent = recordCommands(page);
  await showJournals(page);
  await expect(sheet(page).locator('.empty-overview h2')).toHaveText('No journals to evaluate yet');
  await expect(sheet(page).locator('.empty-overview p')).toHaveText(
    'Import a dataset and every unique journal will be matched here against the bundled ABDC, ABS/AJG, Scopus and FT50 reference lists. Only an exact ISSN match is ever marked verified, and no ranking is shown that was not found in the bundled data.',
  );
  await expect(sheet(page).locator('select')).toHaveCount(0);
  await expect(page.getByText('Journal quality filter')).toHaveCount(0);
  await settled(page);
  expect(sent).toEqual([]);
});

test('the journal table: ratings, ranking checks, details, search, filters and sorts', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Journals', JOURNALS_CSV);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Journals');
  await showJournals(page);
  await expect(sheet(page).locator('.eyebrow')).toHaveText('STEP 2 · JOURNAL QUALITY');
  await expect(sheet(page).locator('h1')).toHaveText('Where were these papers published?');
  await expect(sheet(page).locator('.page-heading .subtitle')).toHaveText(
    'Your 7 papers appeared in 4 journals. Corvane looked each one up in four standard quality lists so you can keep only the papers that meet your criteria.',
  );
  await expect(sheet(page).locator('.matching-hint')).toHaveText(
    'Typographic differences are ignored. Recommended for most datasets.',
  );
  const explainer = sheet(page).locator('.explainer');
  await expect(explainer.locator('summary')).toHaveText('What are these ratings, and where do they come from?');
  await expect(explainer).not.toHaveAttribute('open', '');
  await explainer.locator('summary').click();
  await expect(explainer.locator('dt')).toHaveText(['ABDC', 'ABS / AJG', 'FT50', 'CiteScore, quartile, SNIP, SJR', 'Ranking check']);
  await expect(explainer.locator('dd').nth(4)).toHaveText(
    'Verified — the journal was identified by its ISSN, so the rating is certainly the right journal. Check name — only the journal name matched, so confirm it before citing the rating (two journals can share a name). Not listed — this journal is not in the bundled lists, which is not a judgement of quality.',
  );
  await expect(explainer.locator('p')).toHaveText(
    'All lists are bundled with the app and read locally. Exact file versions and hashes: app/data/MANIFEST.md.',
  );
  await expect(sheet(page).locator('.quality-panel')).toBeVisible();

  const table = sheet(page).locator('.journals-table');
  await expect(table.locator('thead th')).toHaveText(['Journal', 'Papers', 'ABDC 2025', 'ABS', 'Quartile', 'Ranking check']);
  await expect(table.locator('thead th .col-resizer')).toHaveCount(6);
  // 4OR with and without its ISSN is one journal. Most papers first; ties
  // keep the dataset's order (title, then ISSN).
  await expect(names(page)).toHaveText(['4OR', 'Accounting Review', 'Nature', 'Academy of Management Annals']);
  const accounting = table.locator('tr.expandable-row', { hasText: 'Accounting Review' });
  await expect(accounting.locator('td')).toHaveText([
    'Accounting ReviewClick for CiteScore, SNIP, SJR, ISSN…',
    '2',
    '—',
    '4*',
    '—',
    'Verified',
  ]);
  const verified = accounting.locator('.status');
  await expect(verified).toHaveClass('status verified-state');
  await expect(verified).toHaveAttribute('title', "Identified by the journal's ISSN — safe to cite.");
  await expect(verified.locator('svg')).toHaveCount(1);
  const nature = table.locator('tr.expandable-row', { hasText: 'Nature' });
  await expect(nature.locator('.status')).toHaveText('Not listed');
  await expect(nature.locator('.status')).toHaveAttribute('title', 'This journal is not in the bundled lists.');
  await expect(nature.locator('.journal-line')).toHaveText('Review required');
  const annals = table.locator('tr.expandable-row', { hasText: 'Annals' });
  await expect(annals.locator('.status')).toHaveText('Check name');
  await expect(annals.locator('.status')).toHaveClass('status review-state');
  await expect(annals.locator('.status')).toHaveAttribute('title', 'Matched on journal name only — confirm before citing.');
  await expect(annals.locator('.rank-badge')).toHaveText('A*');

  // One row open at a time; an unmatched row opens too but keeps its line.
  await accounting.click();
  await expect(table.locator('.expanded-detail td')).toHaveText(
    'ISSN 00014826 · FT50 Yes · CiteScore — · SNIP — · SJR — · Publisher unknown',
  );
  await expect(accounting.locator('.journal-line')).toHaveText('Click to collapse');
  await nature.click();
  await expect(table.locator('.expanded-detail')).toHaveCount(1);
  await expect(table.locator('.expanded-detail td')).toHaveText(
    'ISSN — · FT50 No · CiteScore — · SNIP — · SJR — · Publisher unknown',
  );
  await expect(table.locator('.expanded-detail td')).toHaveAttribute('colspan', '6');
  await expect(nature.locator('.journal-line')).toHaveText('Review required');
  await nature.click();
  await expect(table.locator('.expanded-detail')).toHaveCount(0);

  // A reopened project holds its ISSNs as letters and digits.
  await search(page).fill('0001-4826');
  await expect(table.locator('tbody tr')).toHaveText(['No journals match “0001-4826”.']);
  await search(page).fill('  00014826 ');
  await expect(names(page)).toHaveText(['Accounting Review']);
  await search(page).fill('  NoThInG ');
  await expect(table.locator('.empty-row')).toHaveText('No journals match “NoThInG”.');
  await expect(table.locator('.empty-row')).toHaveAttribute('colspan', '6');
  await search(page).fill('');

  const filter = sheet(page).getByRole('combobox', { name: 'Filter' });
  const sort = sheet(page).getByRole('combobox', { name: 'Sort' });
  await expect(filter.locator('option')).toHaveText(['All journals', 'Verified only', 'Not listed only', 'In ABDC', 'In ABS/AJG', 'In FT50']);
  await expect(sort.locator('option')).toHaveText(['Most papers', 'Journal A–Z', 'Best ABDC grade', 'Highest CiteScore']);
  await filter.selectOption({ label: 'Verified only' });
  await expect(names(page)).toHaveText(['4OR', 'Accounting Review']);
  await filter.selectOption({ label: 'In ABDC' });
  await sort.selectOption({ label: 'Best ABDC grade' });
  await expect(names(page)).toHaveText(['Academy of Management Annals', '4OR']);
  await filter.selectOption({ label: 'In FT50' });
  await sort.selectOption({ label: 'Journal A–Z' });
  await expect(names(page)).toHaveText(['Academy of Management Annals', 'Accounting Review']);
  await filter.selectOption({ label: 'Not listed only' });
  await search(page).fill('review');
  await expect(table.locator('tbody tr')).toHaveText(['No journals match “review”.']);
  await search(page).fill('');
  await filter.selectOption({ label: 'In ABS/AJG' });
  await search(page).fill('nature');
  await expect(table.locator('tbody tr')).toHaveText(['No journals match “nature”.']);

  await expect(sheet(page).locator('.table-footer')).toHaveText('3 of 4 matched · No fuzzy matches applied');

  // Leaving the sheet forgets search, filter, sort and the open row.
  await page.getByRole('tab', { name: 'Overview' }).click();
  await showJournals(page);
  await expect(search(page)).toHaveValue('');
  await expect(filter).toHaveValue('all');
  await expect(sort).toHaveValue('papers');
  await expect(names(page)).toHaveCount(4);
});

// 1,500 journals of one paper each, "Journal 0001" to "Journal 1500"; every
// hundredth has an ISSN to search by.
const MANY_JOURNALS_CSV = [
  'Authors,Title,Year,Source title,Cited by,DOI,ISSN',
  ...Array.from({ length: 1500 }, (_, i) => {
    const n = String(i + 1).padStart(4, '0');
    return `A,Paper ${n},2020,Journal ${n},1,10.7/${n},${(i + 1) % 100 === 0 ? `${n}-000X` : ''}`;
  }),
].join('\n');

test('a long journal list draws only the rows in view, yet every row scrolls, searches, sorts and opens', async ({
  page,
  request,
}) => {
  const projectPath = await makeProject(request, 'Many', MANY_JOURNALS_CSV);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Many');
  await showJournals(page);
  await page.mouse.move(0, 0);
  const table = sheet(page).locator('.journals-table');
  const drawn = () => table.locator('tbody tr.expandable-row');
  await expect(names(page).first()).toHaveText('Journal 0001');
  expect(await drawn().count()).toBeLessThan(100);

  // The foot of the page holds the last journal, right above the footer.
  // Rows drawn on the way may be taller or shorter than guessed: look again.
  const toFoot = () =>
    expect(async () => {
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await settled(page);
      expect(await names(page).last().textContent()).toBe('Journal 1500');
      expect(await inView(names(page).last())).toBe(true);
    }).toPass();
  await toFoot();
  await expect(table.locator('tbody tr').last()).toHaveClass(/expandable-row/);

  // Stripes follow each row's place in the whole list, wherever the window
  // starts: looked at from three places a row apart.
  const stripes: (readonly [number, string])[] = [];
  for (const by of [0, 60, 60]) {
    await page.evaluate((up) => window.scrollBy(0, -up), by);
    await settled(page);
    stripes.push(
      ...(await drawn().evaluateAll((rows) =>
        rows.map((row) => [Number(row.getAttribute('data-index')), getComputedStyle(row).backgroundColor] as const),
      )),
    );
  }
  const shades = (parity: number) => new Set(stripes.filter(([index]) => index % 2 === parity).map(([, bg]) => bg));
  expect(shades(1).size).toBe(1);
  expect(shades(0).size).toBe(1);
  expect([...shades(1)][0]).not.toBe([...shades(0)][0]);

  // A row far down opens under itself; the detail sits in the same window.
  const deep = table.locator('tr.expandable-row', { hasText: 'Journal 1490' });
  await deep.click();
  await expect(deep.locator('+ tr')).toHaveClass('expanded-detail');
  await expect(deep.locator('+ tr td')).toHaveText('ISSN — · FT50 No · CiteScore — · SNIP — · SJR — · Publisher unknown');

  await search(page).fill('1400');
  await expect(names(page)).toHaveText(['Journal 1400']);
  await search(page).fill('1400000x');
  await expect(names(page)).toHaveText(['Journal 1400']);
  await search(page).fill('');
  await page.evaluate(() => window.scrollTo(0, 0));
  await sheet(page).getByRole('combobox', { name: 'Sort' }).selectOption({ label: 'Journal A–Z' });
  await sheet(page).getByRole('combobox', { name: 'Filter' }).selectOption({ label: 'Not listed only' });
  await expect(names(page).first()).toHaveText('Journal 0001');
  await toFoot();
  await expect(sheet(page).locator('.table-footer')).toHaveText(/^0 of 1,?500 matched/);
});

test('a filter that empties the table shows no message; texts have no singular', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Single', 'Title,Authors,Year,Source title\nOnly,Doe,2020,Nature\n');
  await openPage(page);
  await openInPage(page, request, projectPath, 'Single');
  await showJournals(page);
  await expect(sheet(page).locator('.page-heading .subtitle')).toHaveText(/^Your 1 papers appeared in 1 journals\. /);
  await sheet(page).getByRole('combobox', { name: 'Filter' }).selectOption({ label: 'In FT50' });
  await expect(sheet(page).locator('.journals-table tbody tr')).toHaveCount(0);
  await expect(sheet(page).locator('.table-footer')).toHaveText('0 of 1 matched · No fuzzy matches applied');
});

test('choosing a title-matching level reopens the project and lands on the Overview', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Levels', JOURNALS_CSV);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Levels');
  const sent = recordCommands(page);
  await showJournals(page);
  const level = sheet(page).getByRole('combobox', { name: 'Title matching' });
  const titleCommands = () =>
    sent.map(([name]) => name).filter((name) => name !== 'list_screening_rules' && name !== 'get_system_status');
  await expect.poll(titleCommands).toContain('get_title_matching');
  await expect(level).toHaveValue('1');
  await expect(level.locator('option')).toHaveText([
    'Exact only',
    'Standard — “&” = “and”, ignore “The”',
    'Extended — also ignore text after “:” (e.g. “… : JDBP”)',
  ]);

  await level.selectOption('2');
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
  await expect
    .poll(titleCommands)
    .toEqual(['get_title_matching', 'set_title_matching', 'open_project', 'register_recent_project']);
  expect(sent.find(([name]) => name === 'set_title_matching')?.[1]).toEqual({ level: 2 });
  expect(sent.find(([name]) => name === 'open_project')?.[1]).toEqual({ projectPath });
  expect((await ipc(request, 'get_title_matching')).value).toBe(2);

  await showJournals(page);
  await expect(level).toHaveValue('2');
  await expect(sheet(page).locator('.matching-hint')).toHaveText(
    'Also matches PubMed-style titles carrying an abbreviation after a colon.',
  );
});

test('the arrow keys only walk the levels: Enter applies one, leaving the select keeps the level in effect', async ({
  page,
  request,
}) => {
  const projectPath = await makeProject(request, 'KeyLevels', JOURNALS_CSV);
  await openPage(page);
  await openInPage(page, request, projectPath, 'KeyLevels');
  const sent = recordCommands(page);
  await showJournals(page);
  const level = sheet(page).getByRole('combobox', { name: 'Title matching' });
  await expect(level).toHaveValue('1');
  const hint = sheet(page).locator('.matching-hint');
  const applied = () => sent.filter(([name]) => name === 'set_title_matching' || name === 'open_project');

  await level.focus();
  await page.keyboard.press('ArrowDown');
  await expect(level).toHaveValue('2');
  await expect(hint).toHaveText(
    'Also matches PubMed-style titles carrying an abbreviation after a colon. Press Enter to apply.',
  );
  await page.keyboard.press('Tab');
  await expect(level).toHaveValue('1');
  await expect(hint).toHaveText('Typographic differences are ignored. Recommended for most datasets.');
  expect(applied()).toEqual([]);
  expect((await ipc(request, 'get_title_matching')).value).toBe(1);

  await level.focus();
  await page.keyboard.press('ArrowUp');
  await expect(level).toHaveValue('0');
  await expect(page.getByRole('tab', { name: /^Journals/ })).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
  expect(applied()).toEqual([
    ['set_title_matching', { level: 0 }],
    ['open_project', { projectPath }],
  ]);
  // The sheet that was left is gone: the frame says what happened.
  await expect(page.getByRole('status').filter({ hasText: 'Title matching is now exact' })).toHaveText(
    'Title matching is now exact: the project was reopened and its journals matched again.',
  );
});

test('a level chosen from the open list applies at once, and the reopen is said where a screen reader hears it', async ({
  page,
  request,
}) => {
  const folder = tempFolder('list-levels');
  try {
    const projectPath = await makeProject(request, 'ListLevels', JOURNALS_CSV, folder);
    await openPage(page);
    await openInPage(page, request, projectPath, 'ListLevels');
    await showJournals(page);
    const level = sheet(page).getByRole('combobox', { name: 'Title matching' });
    await expect(level).toHaveValue('1');
    await page.evaluate(() =>
      document.querySelectorAll('[role="status"]').forEach((region) => region.setAttribute('data-was-there', '')),
    );

    // A pick from the list sends no key to the select, as a click does not.
    await level.focus();
    await level.selectOption('2');
    await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
    await expect(page.locator('[role="status"][data-was-there]').filter({ hasText: 'Title matching is now' })).toHaveText(
      'Title matching is now extended: the project was reopened and its journals matched again.',
    );
    expect((await ipc(request, 'get_title_matching')).value).toBe(2);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a refused level change keeps the choice and reloads nothing', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Refused', JOURNALS_CSV);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Refused');
  await failCommand(page, 'set_title_matching', 'No.');
  await failCommand(page, 'get_title_matching', { not: 'a number' });
  const sent = recordCommands(page);
  await showJournals(page);
  const level = sheet(page).getByRole('combobox', { name: 'Title matching' });
  await expect(level).toHaveValue('1');
  await level.selectOption('0');
  const titleCommands = () =>
    sent.map(([name]) => name).filter((name) => name !== 'list_screening_rules' && name !== 'get_system_status');
  await expect.poll(titleCommands).toEqual(['get_title_matching', 'set_title_matching']);
  await settled(page);
  expect(titleCommands()).toEqual(['get_title_matching', 'set_title_matching']);
  await expect(level).toHaveValue('0');
  await expect(sheet(page).locator('.matching-hint')).toHaveText(
    'Titles must match character for character once punctuation is removed.',
  );
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(page.getByRole('tab', { name: /Journals/ })).toHaveAttribute('aria-selected', 'true');
});
