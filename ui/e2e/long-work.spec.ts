import { expect, test, type Locator } from '@playwright/test';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { ipc, openPage, queueDialogAnswers, recordCommands, resetBridge } from './support';
import { clearRecentProjects, holdCommand, makeProject, openInPage, SCOPUS_HEADER, tempFolder, writeSource } from './workspace';

// Work that takes a while is shown while it runs: a save with how far it has
// come, also once its dialog is closed; an open, which a second press does
// not start again.

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

const RECORDS = 100_000;
const WORDS = 'market firm value risk model data study effect policy growth trade labour price cost'.split(' ');

// RECORDS papers with distinct titles and DOIs, each with an abstract of
// some sixty words, so that saving them takes a few seconds.
function largeExport(): string {
  const rows = [`${SCOPUS_HEADER},Abstract`];
  for (let i = 0; i < RECORDS; i += 1) {
    const words = Array.from({ length: 60 }, (_, j) => WORDS[(i * 7 + j * 13) % WORDS.length]).join(' ');
    rows.push(`"Author ${i}",Paper number ${i},${2000 + (i % 20)},Journal ${i % 300},${i % 50},10.9/${i},,Article,English,${words}`);
  }
  return rows.join('\n');
}

// Reads the records a progress text names ("40,960 of 100,000 records read")
// each time it changes, until `enough` readings have been seen; resolves the
// readings in the order they came.
// `after`: the reading already seen elsewhere (the dialog's last figure, which
// the banner shows again until the save moves on), so it is not counted twice.
async function readingsOf(text: Locator, enough: number, after?: number): Promise<number[]> {
  const seen: number[] = [];
  await expect
    .poll(
      async () => {
        const shown = (await text.textContent({ timeout: 1000 }).catch(() => null)) ?? '';
        const match = /^([\d,]+) of 100,000 records read$/.exec(shown);
        const read = match ? Number(match[1].replace(/,/g, '')) : null;
        if (read !== null && read !== (seen.at(-1) ?? after)) seen.push(read);
        return seen.length;
      },
      { intervals: [25], timeout: 60_000 },
    )
    .toBeGreaterThanOrEqual(enough);
  return seen;
}

const figures = (scope: Locator) => scope.locator('.work-figures > span');

test('a save of 100,000 records shows its progress, and Escape leaves it shown as still saving', async ({
  page,
  request,
}) => {
  test.setTimeout(180_000);
  const folder = tempFolder('long-save');
  try {
    const source = writeSource(folder, 'big.csv', largeExport());
    await openPage(page);
    await page.locator('.topbar').getByRole('button', { name: 'Add data' }).click();
    const dialog = page.getByRole('dialog');
    await queueDialogAnswers(request, [source]);
    await dialog.getByRole('button', { name: 'Choose files' }).click();
    await dialog.getByRole('button', { name: 'Continue' }).click({ timeout: 60_000 });
    await queueDialogAnswers(request, [join(folder, 'big.corvane')]);
    await dialog.getByRole('button', { name: 'Save .corvane project' }).click();

    // The dialog says how far the save has come and how to wait for it.
    const first = await readingsOf(figures(dialog), 1);
    await expect(dialog.locator('.save-progress')).toContainText(
      'You can close this dialog: the project opens when it is saved.',
    );

    // Closed with Escape, the save goes on and says so: nothing looks empty.
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    const banner = page.locator('.banner-work[data-work="saving"]');
    await expect(banner).toContainText('Still saving “big”');
    await expect(banner).toContainText('It opens here as soon as it is saved.');
    await expect(page.getByText('No dataset loaded')).toHaveCount(0);
    await expect(page.locator('.switcher-title')).toHaveText('big');
    await expect(page.locator('.switcher-sub')).toHaveText('Being saved…');
    await page.locator('.switcher').click();
    const recent = page.getByRole('dialog');
    await expect(recent.locator('.recent-saving')).toContainText('“big” is still being saved');
    await expect(recent.getByText('No recent projects yet')).toHaveCount(0);
    await page.keyboard.press('Escape');

    // The figures go on advancing behind the closed dialog.
    const later = await readingsOf(figures(banner), 2, first.at(-1));
    const readings = [...first, ...later];
    expect(readings.length).toBeGreaterThanOrEqual(3);
    for (let i = 1; i < readings.length; i += 1) expect(readings[i]).toBeGreaterThan(readings[i - 1]);

    // Once saved, the project opens by itself and the banner goes.
    await expect(page.locator('.switcher-sub')).toHaveText('100,000 imported records', { timeout: 60_000 });
    await expect(page.locator('.banner-work')).toHaveCount(0);
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '1');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('an open under way is shown, and a second press does not start another', async ({ page, request }) => {
  const folder = tempFolder('long-open');
  try {
    const projectPath = await makeProject(request, 'Slow', `${SCOPUS_HEADER}\n"Doe J.",Only paper,2020,J,1,10.1/x,,Article,English`, folder);
    await openPage(page);

    // From the folder dialog: the workspace says which project is opening.
    const browsed = await holdCommand(page, 'open_project');
    await queueDialogAnswers(request, [projectPath]);
    await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
    await expect(page.locator('.banner-work[data-work="opening"]')).toContainText('Opening “Slow”…');
    browsed.release();
    await expect(page.locator('.switcher-title')).toHaveText('Slow');
    await expect(page.locator('.banner-work')).toHaveCount(0);
    await page.unrouteAll();

    // From the recent list: the row says so, and pressing it again does nothing.
    const held = await holdCommand(page, 'open_project');
    await page.locator('.switcher').click();
    const row = page.getByRole('dialog').locator('.recent-main').first();
    await row.click();
    await expect(row.locator('.recent-when')).toHaveText('Opening…');
    await expect(row).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('status').filter({ hasText: 'Opening “Slow”…' })).toHaveCount(1);
    held.release();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    expect(held.held).toHaveLength(1);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});


test('a save that fails after its dialog was closed says why', async ({ page, request }) => {
  const folder = tempFolder('late-failure');
  try {
    const source = writeSource(folder, 'late.csv', `${SCOPUS_HEADER}\n"Doe J.",Only paper,2020,J,1,10.1/x,,Article,English`);
    let release!: () => void;
    const released = new Promise<void>((done) => (release = done));
    await page.route('**/ipc', async (route) => {
      const [name] = JSON.parse(route.request().postData() ?? '[]');
      if (name !== 'commit_import_many') return route.fallback();
      await released;
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: 'The disk is full. Free some space on it and try again.' }) });
    });
    await openPage(page);
    await page.locator('.topbar').getByRole('button', { name: 'Add data' }).click();
    const dialog = page.getByRole('dialog');
    await queueDialogAnswers(request, [source]);
    await dialog.getByRole('button', { name: 'Choose files' }).click();
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await queueDialogAnswers(request, [join(folder, 'late.corvane')]);
    await dialog.getByRole('button', { name: 'Save .corvane project' }).click();
    await expect(dialog.getByRole('button', { name: 'Saving project…' })).toBeVisible();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await expect(page.locator('.banner-work[data-work="saving"]')).toContainText('Still saving “late”');
    release();
    const alert = page.getByRole('alert');
    await expect(alert).toContainText('Project could not be saved');
    await expect(alert).toContainText('The disk is full. Free some space on it and try again.');
    await expect(page.locator('.banner-work')).toHaveCount(0);
    await expect(page.getByText('No dataset loaded')).toBeVisible();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a level chosen again while the reopen runs has the project read once more', async ({ page, request }) => {
  const folder = tempFolder('reopen');
  try {
    const projectPath = await makeProject(request, 'Levels', undefined, folder);
    await openPage(page);
    await openInPage(page, request, projectPath, 'Levels');
    await page.getByRole('tablist', { name: 'Project sheets' }).getByRole('tab', { name: /^Journals/ }).click();
    const level = page.getByRole('combobox', { name: 'Title matching' });
    await expect(level).toHaveValue('1');
    const sent = recordCommands(page);
    const named = (name: string) => sent.filter(([command]) => command === name);
    const held = await holdCommand(page, 'open_project');
    await level.selectOption('2');
    await expect(page.locator('.banner-work[data-work="opening"]')).toContainText('Opening “Levels”…');
    // The second level is set while the first reopen is still held.
    const secondSet = page.waitForResponse((response) => {
      const [name, args] = JSON.parse(response.request().postData() ?? '["", "{}"]');
      return response.url().endsWith('/ipc') && name === 'set_title_matching' && JSON.parse(args).level === 0;
    });
    await level.selectOption('0');
    await secondSet;
    held.release();
    await expect.poll(() => named('open_project').length).toBe(2);
    await expect(page.locator('.banner-work')).toHaveCount(0);
    await expect.poll(() => named('register_recent_project').length).toBeGreaterThan(0);
    expect((await ipc(request, 'get_title_matching')).value).toBe(0);
  } finally {
    await ipc(request, 'set_title_matching', { level: 1 });
    rmSync(folder, { recursive: true, force: true });
  }
});
