import { expect, test, type Page } from '@playwright/test';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  dialogCalls,
  ipc,
  openPage,
  queueDialogAnswers,
  recordCommands,
  removeRecentFile,
  resetBridge,
  settled,
  tempFolder,
  writeRecentFile,
} from './support';

const TAB_LABELS = ['Overview', 'Papers', 'Journals', 'PRISMA', 'Summary'];

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

async function expectEmptyFrame(page: Page) {
  await expect(page.getByText('No dataset loaded', { exact: true })).toBeVisible();
  await expect(
    page.getByText('Import Scopus, Web of Science or BibTeX exports to begin — everything stays on this device.'),
  ).toBeVisible();
  const switcher = page.locator('.switcher');
  await expect(switcher.locator('.switcher-title')).toHaveText('No project open');
  await expect(switcher.locator('.switcher-sub')).toHaveText('Open or import to begin');
  await expect(switcher.locator('.switcher-symbol')).toHaveText('—');
  await expect(page.getByRole('alert')).toHaveCount(0);
  const tabs = page.getByRole('tablist', { name: 'Project sheets' }).getByRole('tab');
  await expect(tabs).toHaveText(TAB_LABELS);
  await expect(page.locator('.tab-badge')).toHaveCount(0);
  await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');
}

async function loadAndWaitForRecentList(page: Page) {
  const answered = page.waitForResponse((r) => r.url().endsWith('/ipc'));
  await openPage(page);
  await answered;
}

test.describe('first start', () => {
  test('without a recent-projects file shows the empty frame and calls only the recent list', async ({ page }) => {
    const sent = recordCommands(page);
    await loadAndWaitForRecentList(page);
    await expectEmptyFrame(page);
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '0');
    await settled(page);
    expect(sent).toEqual([['list_recent_projects', {}]]);
  });

  test('with a damaged recent-projects file shows the same frame and no error', async ({ page, request }) => {
    writeRecentFile('[{"projectId": "a", "projectName": ');
    const answer = await ipc(request, 'list_recent_projects');
    expect(answer.ok).toBe(false);
    expect(typeof answer.value).toBe('string');

    await loadAndWaitForRecentList(page);
    await expectEmptyFrame(page);
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '0');
  });

  test('with a readable recent list keeps it but opens no project', async ({ page, request }) => {
    const folder = tempFolder('recent');
    const entry = {
      projectId: '7b0f3a52-8c1e-4a57-9f43-2f6c1d0e9a10',
      projectName: 'Moved review',
      projectPath: join(folder, 'Moved review.corvane'),
      lastOpenedAt: '2025-01-02T03:04:05Z',
      available: true,
    };
    writeRecentFile(JSON.stringify([entry]));
    const answer = await ipc(request, 'list_recent_projects');
    expect(answer).toEqual({ ok: true, value: [{ ...entry, available: false }] });

    await loadAndWaitForRecentList(page);
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '1');
    await expectEmptyFrame(page);
  });
});

test.describe('frame', () => {
  test('sidebar, top bar and style variables', async ({ page }) => {
    await openPage(page);
    await expect(page.locator('.brand-name')).toHaveText('corvane');
    const version = readFileSync(resolve(import.meta.dirname, '../../VERSION'), 'utf8').trim();
    await expect(page.locator('.brand-sub')).toHaveText(`STUDIO · v${version}`);
    await expect(page.getByRole('img', { name: 'Corvane' })).toBeVisible();
    expect(await page.getByRole('img', { name: 'Corvane' }).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(64);
    await expect(page.locator('.sidebar')).toContainText('PROJECT');
    await expect(page.locator('.sidebar')).toContainText('Local processing');
    await expect(page.locator('.sidebar')).toContainText('Research data stays on device');
    await expect(page.locator('.avatar')).toHaveText('CS');
    await expect(page.locator('.profile')).toContainText('Prototype workspace');
    await expect(page.getByRole('button', { name: 'Open settings' })).toHaveText('•••');
    await expect(page.locator('.topbar')).toContainText('Saved locally');
    await expect(page.locator('.topbar')).toContainText('• just now');
    await expect(page.getByRole('button', { name: 'Add data' })).toBeVisible();
    await expect(page).toHaveTitle('Corvane Studio');

    const layout = await page.evaluate(() => {
      const css = getComputedStyle(document.documentElement);
      const vars = Object.fromEntries(
        ['--ink', '--paper', '--verified', '--card', '--card2', '--muted', '--line', '--rail', '--rail-active', '--row',
          '--hover', '--t-caption', '--t-display', '--s1', '--s7'].map((v) => [v, css.getPropertyValue(v).trim()]),
      );
      const sidebar = document.querySelector('.sidebar')!.getBoundingClientRect();
      const tabs = document.querySelector('.sheet-tabs')!.getBoundingClientRect();
      const topbar = document.querySelector('.topbar')!.getBoundingClientRect();
      return {
        vars,
        bodyMinWidth: getComputedStyle(document.body).minWidth,
        sidebar: [sidebar.left, sidebar.width, sidebar.height],
        tabs: [tabs.left, tabs.right, tabs.bottom, tabs.height],
        topbarHeight: topbar.height,
      };
    });
    expect(layout.vars).toEqual({
      '--ink': '#14161a', '--paper': '#faf8f4', '--verified': '#1f6f4a', '--card': '#fff', '--card2': '#f0eee9',
      '--muted': '#65696f', '--line': '#e4e1da', '--rail': '#14161a', '--rail-active': '#23272e', '--row': '#14161a07',
      '--hover': '#14161a0e', '--t-caption': '11px', '--t-display': '24px', '--s1': '4px', '--s7': '44px',
    });
    expect(layout.bodyMinWidth).toBe('1120px');
    expect(layout.sidebar).toEqual([0, 236, 900]);
    expect(layout.tabs).toEqual([236, 1440, 900, 38]);
    expect(layout.topbarHeight).toBe(59);
  });

  test('the Export view has no tab; PRISMA and Summary show without a project and without error', async ({ page }) => {
    await openPage(page);
    const exportEntry = page.locator('.side-item', { hasText: 'Export' });
    await exportEntry.click();
    await expect(page.locator('[role=tab][aria-selected=true]')).toHaveCount(0);
    await expect(exportEntry).toHaveClass(/active/);
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-view', 'export');

    for (const label of ['PRISMA', 'Summary', 'Papers', 'Journals']) {
      await page.getByRole('tab', { name: label }).click();
      await expect(page.getByRole('tab', { name: label })).toHaveAttribute('aria-selected', 'true');
      await expect(page.locator('[role=tab][aria-selected=true]')).toHaveCount(1);
      await expect(exportEntry).not.toHaveClass(/active/);
      await expect(page.getByRole('alert')).toHaveCount(0);
    }
  });

  test('sidebar and top bar raise the dialog flags', async ({ page }) => {
    await openPage(page);
    const app = page.locator('.app');
    await page.getByRole('button', { name: 'Add data' }).click();
    await expect(app).toHaveAttribute('data-import-open', 'true');
    // The open dialog covers the sidebar: close it before reaching the switcher.
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    await expect(app).not.toHaveAttribute('data-import-open', 'true');
    await page.locator('.switcher').click();
    await expect(app).toHaveAttribute('data-recent-open', 'true');
  });
});

test.describe('error banner', () => {
  test('survives view changes until Dismiss; a cancelled dialog leaves it', async ({ page, request }) => {
    const notAProject = tempFolder('plain');
    const expected = await ipc(request, 'open_project', { projectPath: notAProject });
    expect(expected.ok).toBe(false);
    await openPage(page);

    await queueDialogAnswers(request, [notAProject, null]);
    await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
    const banner = page.getByRole('alert');
    await expect(banner).toContainText('Project could not be opened');
    await expect(banner).toContainText(expected.value as string);
    expect(await dialogCalls(request)).toEqual([
      { command: 'plugin:dialog|open', options: { multiple: false, directory: true, title: 'Open a Corvane project' } },
    ]);
    // The failed open changed nothing else.
    await expect(page.locator('.switcher-title')).toHaveText('No project open');
    await expect(page.getByRole('tab', { name: 'Overview' })).toHaveAttribute('aria-selected', 'true');

    for (const label of [...TAB_LABELS, 'Overview']) {
      await page.getByRole('tab', { name: label }).click();
      await expect(banner).toBeVisible();
    }
    await page.locator('.side-item', { hasText: 'Export' }).click();
    await expect(banner).toBeVisible();

    // Cancelling the folder dialog is no failure and keeps the earlier text.
    await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
    await expect.poll(async () => (await dialogCalls(request)).length).toBe(2);
    await settled(page);
    await expect(banner).toContainText(expected.value as string);

    await banner.getByRole('button', { name: 'Dismiss' }).click();
    await expect(page.getByRole('alert')).toHaveCount(0);
  });
});

test.describe('dialog frame', () => {
  test('a press on the backdrop closes, a press inside never does', async ({ page }) => {
    await openPage(page);
    await page.locator('.side-item', { hasText: 'Settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await expect(dialog).toBeVisible();
    await expect(dialog).toContainText('CORVANE STUDIO');
    await expect(dialog).toContainText('Local processing enabled');
    const box = (await dialog.boundingBox())!;
    expect(box.width).toBe(610);

    // Pressed inside, released on the backdrop: stays open.
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(10, 10, { steps: 5 });
    await page.mouse.up();
    await expect(dialog).toBeVisible();

    // A click inside stays open too.
    await dialog.getByText('Local processing enabled').click();
    await expect(dialog).toBeVisible();

    // Pressed on the backdrop: closes.
    await page.mouse.click(10, 10);
    await expect(dialog).toHaveCount(0);

    // The other ways out.
    await page.getByRole('button', { name: 'Open settings' }).click();
    await expect(dialog).toBeVisible();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await expect(dialog).toHaveCount(0);
    await page.getByRole('button', { name: 'Open settings' }).click();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect(dialog).toHaveCount(0);
  });
});

test.describe('dataset', () => {
  test('badges appear only with a dataset, and a dataset without journals shows 0', async ({ page, request }) => {
    const folder = tempFolder('dataset');
    const source = join(folder, 'two-papers.bib');
    writeFileSync(
      source,
      '@misc{a, title = {First paper}, author = {Doe, Jane}, year = {2020}}\n' +
        '@misc{b, title = {Second paper}, author = {Roe, Rick}, year = {2021}}\n',
    );
    const projectPath = join(folder, 'Frame check.corvane');
    const created = await ipc(request, 'commit_import_many', { sourcePaths: [source], projectPath, mapping: null });
    expect(created.ok, String(created.value)).toBe(true);

    await openPage(page);
    await expect(page.locator('.tab-badge')).toHaveCount(0);
    await queueDialogAnswers(request, [projectPath]);
    await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
    await expect(page.locator('.switcher-symbol')).toHaveText('CD');
    await expect(page.locator('.switcher-title')).toHaveText('Frame check');
    await expect(page.locator('.switcher-sub')).toHaveText(/^2 imported records$/);
    await expect(page.getByRole('tab', { name: /Papers/ }).locator('.tab-badge')).toHaveText('2');
    await expect(page.getByRole('tab', { name: /Journals/ }).locator('.tab-badge')).toHaveText('0');
    await expect(page.locator('.tab-badge')).toHaveCount(2);
    await expect(page.locator('.banner-imported')).toContainText('Imported data');
    await expect(page.locator('.banner-imported')).toContainText('Saved as Frame check.corvane');
    await expect(page.locator('.sheet-area')).toHaveAttribute('data-recent-count', '1');
  });
});

test.describe('page policy and serving', () => {
  test('a fetch to another origin is blocked by the policy', async ({ page }) => {
    await openPage(page);
    const outcome = await page.evaluate(async () => {
      const violations: string[] = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const reported = new Promise((r) => document.addEventListener('securitypolicyviolation', r, { once: true }));
      let failed = false;
      try {
        await fetch('http://127.0.0.1:9/elsewhere');
      } catch {
        failed = true;
      }
      await reported;
      return { failed, violations };
    });
    expect(outcome.failed).toBe(true);
    expect(outcome.violations).toContain('connect-src');
  });

  test('the page loads only its own compiled-in files, Brotli-compressed, under the policy', async ({ page }) => {
    const loaded: { path: string; encoding?: string; csp?: string }[] = [];
    page.on('response', async (r) => {
      const url = new URL(r.url());
      if (url.pathname === '/ipc') return;
      const headers = await r.allHeaders();
      loaded.push({ path: url.pathname, encoding: headers['content-encoding'], csp: headers['content-security-policy'] });
    });
    await openPage(page);
    // The browser asks for the page's icon in its own time, after the page
    // has loaded: the list is complete once that has come too.
    await expect
      .poll(() => loaded.map((l) => l.path).sort())
      .toEqual([
        expect.stringMatching(/^\/assets\/index-[\w-]+\.js$/),
        expect.stringMatching(/^\/assets\/[\w-]+\.css$/),
        '/corvane-mark.svg',
        '/favicon.svg',
        '/index.html',
      ]);
    for (const l of loaded) {
      expect(l.encoding, l.path).toBe('br');
      expect(l.csp, l.path).toBe(
        "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self'",
      );
    }
  });

  test('any other path is not found', async ({ request }) => {
    for (const path of ['/', '/index.htm', '/assets/', '/src/main.tsx', '/favicon.svg/x', '/INDEX.html']) {
      expect((await request.get(path)).status(), path).toBe(404);
    }
  });
});
