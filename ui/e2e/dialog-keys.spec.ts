import { expect, test, type Locator, type Page } from '@playwright/test';
import { join } from 'node:path';
import { openPage, queueDialogAnswers, resetBridge } from './support';
import {
  SCOPUS_HEADER,
  clearRecentProjects,
  holdCommand,
  makeProject,
  openInPage,
  tempFolder,
  writeSource,
} from './workspace';

// Every dialog as a keyboard user meets it: focus goes in, Tab and Shift+Tab
// stay inside, the page behind cannot be reached, Escape closes it as its
// own close action does, and focus comes back to the control that opened it.

test.beforeEach(async ({ request }) => {
  await clearRecentProjects(request);
  await resetBridge(request);
});

const ONE_PAPER = `${SCOPUS_HEADER}\n"Doe J.",Only paper,2020,Accounting Review,1,10.1/x,,Article,English`;

interface DialogCase {
  title: string;
  flag: string | null;
  opener: (page: Page) => Locator;
  first: (dialog: Locator) => Locator;
}

const DIALOGS: DialogCase[] = [
  {
    title: 'Add research data',
    flag: 'data-import-open',
    opener: (page) => page.locator('.topbar').getByRole('button', { name: 'Add data' }),
    first: (dialog) => dialog.getByRole('button', { name: 'Choose files' }),
  },
  {
    title: 'Recent projects',
    flag: 'data-recent-open',
    opener: (page) => page.locator('.switcher'),
    first: (dialog) => dialog.locator('.recent-main').first(),
  },
  {
    title: 'Settings',
    flag: null,
    opener: (page) => page.getByRole('button', { name: 'Open settings' }),
    first: (dialog) => dialog.getByRole('button', { name: 'Done' }),
  },
];

// What the focused element is, in words a failure message can show.
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    if (!active || active === document.body) return 'page body';
    const where = active.closest('dialog[open]') ? 'in dialog' : 'outside the dialog';
    const position = [...document.querySelectorAll('*')].indexOf(active);
    return `${where}: ${active.getAttribute('aria-label') ?? active.textContent?.trim()} (#${position})`;
  });

// Chrome's own accessibility tree: the dialog is there under its title, and
// nothing of the page behind it is left for a screen reader.
async function accessibleTree(page: Page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes
    .filter((node) => !node.ignored)
    .map((node) => ({ role: String(node.role?.value ?? ''), name: String(node.name?.value ?? '') }));
}

async function withProject(page: Page, request: Parameters<typeof makeProject>[0]) {
  const folder = tempFolder('dialog-keys');
  const projectPath = await makeProject(request, 'Keyboard review', ONE_PAPER, folder);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Keyboard review');
  // The recent list is drawn a moment after its answer; the dialog must open on it.
  await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '1');
}

for (const dialogCase of DIALOGS) {
  test(`${dialogCase.title}: focus in, Tab kept inside both ways, Escape closes, focus back on its opener`, async ({
    page,
    request,
  }) => {
    await withProject(page, request);
    const opener = dialogCase.opener(page);
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: dialogCase.title });
    await expect(dialog).toBeVisible();
    await expect(dialogCase.first(dialog)).toBeFocused();

    const tree = await accessibleTree(page);
    expect(tree).toContainEqual({ role: 'dialog', name: dialogCase.title });
    expect(tree.filter((node) => node.name === 'Open project' || node.name === 'Add data')).toEqual([]);

    // A full round each way: the walk comes back to where it started and
    // never leaves the box; Shift+Tab walks the same ring backwards.
    const controls = await dialog.evaluate(
      (box) =>
        [...box.querySelectorAll<HTMLElement>('button, input, select, a[href], [tabindex]')].filter(
          (e) => e.tabIndex >= 0 && !e.matches(':disabled'),
        ).length,
    );
    expect(controls).toBeGreaterThan(1);
    const forward = [await focusedName(page)];
    for (let i = 0; i < controls; i += 1) {
      await page.keyboard.press('Tab');
      forward.push(await focusedName(page));
    }
    const backward = [forward[0]];
    for (let i = 0; i < controls; i += 1) {
      await page.keyboard.press('Shift+Tab');
      backward.push(await focusedName(page));
    }
    expect(forward.every((name) => name.startsWith('in dialog'))).toBe(true);
    expect(forward.at(-1)).toBe(forward[0]);
    expect(new Set(forward).size).toBe(controls);
    expect(backward).toEqual([...forward].reverse());

    // The page behind takes no focus, even when asked directly.
    expect(await opener.evaluate((e) => (e.focus(), document.activeElement === e))).toBe(false);

    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    if (dialogCase.flag) await expect(page.locator('.app')).not.toHaveAttribute(dialogCase.flag, 'true');
    await expect(opener).toBeFocused();
  });
}

test('import studio: focus follows its steps, goes to the sheet when its opener went, and Escape while saving keeps the save', async ({
  page,
  request,
}) => {
  const folder = tempFolder('dialog-steps');
  const source = writeSource(folder, 'steps.csv', ONE_PAPER);
  await openPage(page);
  const dialog = page.getByRole('dialog');

  // Opened from the banner that the import replaces.
  const bannerButton = page.locator('.banner').getByRole('button', { name: 'Import research data' });
  await bannerButton.focus();
  await page.keyboard.press('Enter');
  await expect(dialog.getByRole('button', { name: 'Choose files' })).toBeFocused();
  await queueDialogAnswers(request, [source]);
  await page.keyboard.press('Enter');
  // The pressed button went with the Choose step; focus stays in the dialog.
  await expect(dialog).toHaveAccessibleName('Dataset recognized');
  await expect(dialog.getByRole('button', { name: 'Continue' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveAccessibleName('Create your Corvane project');
  await expect(dialog.getByRole('button', { name: 'Save .corvane project' })).toBeFocused();
  await queueDialogAnswers(request, [join(folder, 'first.corvane')]);
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect(page.locator('.switcher-title')).toHaveText('first');
  await expect(bannerButton).toHaveCount(0);
  await expect(page.getByRole('main')).toBeFocused();

  // Escape mid-save closes as the close button does: the project still opens.
  const addData = page.locator('.topbar').getByRole('button', { name: 'Add data' });
  await addData.focus();
  await page.keyboard.press('Enter');
  await queueDialogAnswers(request, [source]);
  await page.keyboard.press('Enter');
  await expect(dialog.getByRole('button', { name: 'Continue' })).toBeFocused();
  await page.keyboard.press('Enter');
  const commit = await holdCommand(page, 'commit_import_many');
  await queueDialogAnswers(request, [join(folder, 'second.corvane')]);
  await page.keyboard.press('Enter');
  const saving = dialog.getByRole('button', { name: 'Saving project…' });
  await expect(saving).toBeDisabled();
  await expect(saving).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(addData).toBeFocused();
  commit.release();
  await expect(page.locator('.switcher-title')).toHaveText('second');
  await expect(addData).toBeFocused();
});
