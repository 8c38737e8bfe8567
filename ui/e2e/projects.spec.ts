import { expect, test, type Page } from '@playwright/test';
import { existsSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import {
  dialogCalls,
  ipc,
  openPage,
  queueDialogAnswers,
  recentFile,
  recordCommands,
  resetBridge,
  settled,
  writeRecentFile,
} from './support';
import { answerOf, clearRecentProjects, makeProject, tempFolder } from './workspace';

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

const recentDialog = (page: Page) => page.getByRole('dialog', { name: 'Recent projects' });

async function loadWithRecentList(page: Page) {
  const answered = page.waitForResponse((r) => r.url().endsWith('/ipc'));
  await openPage(page);
  await answered;
}

test('opening from the recent list closes it, shows the Overview and moves the project to the top', async ({
  page,
  request,
}) => {
  const folder = tempFolder('recent');
  const first = await makeProject(request, 'First review', undefined, folder);
  const second = await makeProject(request, 'Second review', undefined, folder);
  await ipc(request, 'register_recent_project', { projectPath: first });
  await ipc(request, 'register_recent_project', { projectPath: second });

  await loadWithRecentList(page);
  const sent = recordCommands(page);
  await page.getByRole('tab', { name: 'Journals' }).click();
  await page.locator('.switcher').click();
  const dialog = recentDialog(page);
  await expect(dialog).toContainText('PROJECTS');
  const rows = dialog.locator('.recent-row');
  await expect(rows).toHaveCount(2);
  await expect(rows.locator('.recent-name')).toHaveText(['Second review', 'First review']);
  await expect(rows.first().locator('.recent-symbol')).toHaveText('SE');
  await expect(rows.first().locator('.recent-when')).toHaveText(/^Opened \S+/);
  await expect(rows.first().locator('.recent-path')).toHaveText(second);
  await expect(rows.first().locator('.recent-main .icon')).toHaveCount(1);
  const today = await page.evaluate(() => new Date().toLocaleDateString());
  await expect(rows.first().locator('.recent-when')).toHaveText(`Opened ${today}`);

  await rows.nth(1).locator('.recent-main').click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('.switcher-title')).toHaveText('First review');
  await expect(page.locator('.banner-imported')).toContainText('Saved as First review.corvane');
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect.poll(() => sent.map(([name]) => name)).toEqual(['open_project', 'register_recent_project']);
  expect(sent[0][1]).toEqual({ projectPath: first });
  expect(sent[1][1]).toEqual({ projectPath: first });

  await page.locator('.side-item', { hasText: 'Open project' }).click();
  await expect(rows.locator('.recent-name')).toHaveText(['First review', 'Second review']);

  // Opening the same project again keeps one entry for it.
  const registered = answerOf(page, 'register_recent_project');
  await rows.first().locator('.recent-main').click();
  await expect(dialog).toHaveCount(0);
  await registered;
  await page.locator('.switcher').click();
  await expect(rows.locator('.recent-name')).toHaveText(['First review', 'Second review']);
  await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();
  await expect(dialog).toHaveCount(0);
});

test('a folder that is not a project shows the sentence and leaves everything else as it was', async ({
  page,
  request,
}) => {
  const projectPath = await makeProject(request, 'Kept open');
  const notAProject = tempFolder('plain');
  await openPage(page);
  await queueDialogAnswers(request, [projectPath]);
  await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
  await expect(page.locator('.switcher-title')).toHaveText('Kept open');
  await page.getByRole('tab', { name: 'Papers' }).click();

  await page.locator('.switcher').click();
  const dialog = recentDialog(page);
  await expect(dialog.locator('.recent-row')).toHaveCount(1);
  await queueDialogAnswers(request, [notAProject]);
  await dialog.getByRole('button', { name: 'Browse for project' }).click();
  const banner = page.getByRole('alert');
  await expect(banner).toContainText('Project could not be opened');
  await expect(banner).toContainText('Choose a Corvane project folder ending in .corvane.');
  await expect(dialog).toBeVisible();
  await expect(dialog.locator('.recent-row')).toHaveCount(1);
  await expect(page.locator('.switcher-title')).toHaveText('Kept open');
  await expect(page.getByRole('tab', { name: /Papers/ })).toHaveAttribute('aria-selected', 'true');
  const calls = await dialogCalls(request);
  expect(calls.at(-1)).toEqual({
    command: 'plugin:dialog|open',
    options: { multiple: false, directory: true, title: 'Open a Corvane project' },
  });

  // A cancelled folder dialog keeps the sentence on screen.
  await dialog.getByRole('button', { name: 'Browse for project' }).click();
  await expect.poll(async () => (await dialogCalls(request)).length).toBe(calls.length + 1);
  await expect(banner).toContainText('Choose a Corvane project folder ending in .corvane.');
});

test('a moved project shows dimmed at start, cannot be opened and can be removed', async ({ page, request }) => {
  const folder = tempFolder('moved');
  const moved = await makeProject(request, 'Moved away', undefined, folder);
  const staying = await makeProject(request, 'Staying', undefined, folder);
  await ipc(request, 'register_recent_project', { projectPath: moved });
  await ipc(request, 'register_recent_project', { projectPath: staying });
  renameSync(moved, join(folder, 'elsewhere.corvane'));

  await loadWithRecentList(page);
  const sent = recordCommands(page);
  await page.locator('.switcher').click();
  const dialog = recentDialog(page);
  const rows = dialog.locator('.recent-row');
  await expect(rows).toHaveCount(2);
  const gone = rows.nth(1);
  await expect(gone).toHaveClass(/unavailable/);
  await expect(gone.locator('.recent-when')).toHaveText('Project was moved or is unavailable');
  await expect(gone.locator('.recent-main')).toBeDisabled();
  await expect(gone.locator('.recent-main .icon')).toHaveCount(0);
  expect(await gone.locator('.recent-main').evaluate((b) => getComputedStyle(b).opacity)).toBe('0.55');
  expect(await gone.evaluate((r) => getComputedStyle(r).backgroundColor)).toBe('rgb(246, 244, 240)');
  await gone.locator('.recent-main').click({ force: true });
  await settled(page);
  expect(sent).toEqual([]);

  await gone.getByRole('button', { name: 'Remove' }).click();
  await expect(rows).toHaveCount(1);
  await expect(dialog).toBeVisible();
  expect(sent).toEqual([['forget_recent_project', { projectPath: moved }]]);
  await rows.first().getByRole('button', { name: 'Remove' }).click();
  await expect(rows).toHaveCount(0);
  await expect(dialog).toContainText('No recent projects yet');
  await expect(dialog).toContainText('Projects you create or open will appear here for quick access.');
  await expect(dialog.getByRole('img', { name: 'Corvane' })).toHaveAttribute('width', '38');
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('failures of the recent list end in the banner', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Damaged list');
  await ipc(request, 'register_recent_project', { projectPath });
  await loadWithRecentList(page);
  expect(existsSync(recentFile)).toBe(true);
  writeRecentFile('[{"projectId": ');

  await page.locator('.switcher').click();
  const dialog = recentDialog(page);
  await dialog.getByRole('button', { name: 'Remove' }).click();
  const banner = page.getByRole('alert');
  await expect(banner).toContainText('Project could not be opened');
  await expect(banner).toContainText('The recent-project entry could not be removed.');
  await expect(dialog.locator('.recent-row')).toHaveCount(1);

  // The open succeeds, its registration does not: the project stays open.
  await dialog.locator('.recent-main').click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('.switcher-title')).toHaveText('Damaged list');
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
  await expect(banner).toContainText('The recent-project list is damaged and needs to be rebuilt.');
  await banner.getByRole('button', { name: 'Dismiss' }).click();
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('the settings dialog states local processing and calls nothing', async ({ page }) => {
  await openPage(page);
  const sent = recordCommands(page);
  await page.locator('.side-item', { hasText: 'Settings' }).click();
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await expect(dialog.locator('h3')).toHaveText('Research data');
  const row = dialog.locator('.settings-row');
  await expect(row).toHaveText('Local processing enabled');
  expect(await row.evaluate((r) => getComputedStyle(r).backgroundColor)).toBe('rgb(240, 245, 241)');
  await expect(row.locator('input, button, select')).toHaveCount(0);
  await dialog.getByRole('button', { name: 'Done' }).click();
  await expect(dialog).toHaveCount(0);
  expect(sent).toEqual([]);
});
