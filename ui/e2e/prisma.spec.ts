import { expect, test, type Page } from '@playwright/test';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { DEFAULT_RULE, makeProject, openInPage, pngSize, requireCommand, screen, showSheet, tempFolder, waitForFile } from './projects';
import { dialogCalls, ipc, openPage, queueDialogAnswers, recordCommands, removeRecentFile, resetBridge } from './support';

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

const box = (page: Page, name: string) => page.locator(`.prisma-diagram [data-box="${name}"]`);
const boxLines = (page: Page, name: string) => box(page, name).locator('text');
const field = (page: Page, key: string) => page.locator(`.prisma-inputs input[data-key="${key}"]`);

async function storedReport(request: Parameters<typeof ipc>[0], projectPath: string) {
  const answer = await ipc(request, 'load_prisma_report', { projectPath });
  expect(answer.ok).toBe(true);
  return answer.value as string;
}

test('without a project the sheet shows its empty card', async ({ page }) => {
  await openPage(page);
  await showSheet(page, 'PRISMA');
  await expect(page.locator('.empty-overview')).toContainText('No project open');
  await expect(page.locator('.empty-overview')).toContainText(
    'Import and save a project, then this sheet draws your PRISMA flow from the records themselves.',
  );
});

test('draws the computed boxes, saves every keystroke and derives the studies included', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Flow');
  await requireCommand(request, 'load_prisma_report', { projectPath });
  const sent = recordCommands(page);
  await openPage(page);
  await openInPage(page, request, projectPath, 'Flow');
  await showSheet(page, 'PRISMA');

  await expect(boxLines(page, 'identified')).toHaveText([
    'Records identified from:',
    'Databases (n = 7)',
    'Registers (n = —)',
  ]);
  await expect(boxLines(page, 'removed')).toHaveText([
    'Records removed before screening:',
    'Duplicates (n = 1)',
    'Other reasons (n = 1)',
  ]);
  await expect(boxLines(page, 'screened')).toHaveText(['Records screened', 'n = 5']);
  await expect(boxLines(page, 'excluded')).toHaveText(['Records excluded', 'Journal quality (n = 0)']);
  await expect(boxLines(page, 'reports-excluded')).toHaveText([
    'Reports excluded:',
    'Reason 1 (n = —)',
    'Reason 2 (n = —)',
    'Reason 3 (n = —)',
  ]);
  await expect(box(page, 'included')).toHaveClass(/dashed/);
  await expect(page.locator('.one-line-note')).toHaveText(
    'No screening run yet — apply a journal quality filter and the screening stage fills in. Go to Journals',
  );
  await expect(page.locator('.prisma-caption')).toHaveText([
    'Records from registers',
    'Reports sought for retrieval',
    'Reports not retrieved',
    'Reports assessed for eligibility',
    'Exclusion reason 1',
    '  excluded for reason 1',
    'Exclusion reason 2',
    '  excluded for reason 2',
    'Exclusion reason 3',
    '  excluded for reason 3',
    'Reports of included studies',
  ]);

  await field(page, 'assessed').fill('204');
  await field(page, 'excluded1').pressSequentially('24');
  await field(page, 'excluded2').fill('18');
  await field(page, 'excluded3').fill('9');
  await expect(boxLines(page, 'included').nth(1)).toHaveText('n = 153');
  await expect(box(page, 'included')).toHaveClass(/solid/);
  await expect(box(page, 'assessed')).toHaveClass(/solid/);

  const saves = sent.filter(([name]) => name === 'save_prisma_report');
  expect(saves.length).toBe(5);
  expect(saves[1][1]).toEqual({
    projectPath,
    reportJson:
      '{"registers":"","sought":"","notRetrieved":"","assessed":"204","reason1":"","excluded1":"2","reason2":"",' +
      '"excluded2":"","reason3":"","excluded3":"","reportsIncluded":"","websites":"","citationSearch":"","otherAssessed":""}',
  });
  await expect.poll(() => storedReport(request, projectPath)).toContain('"excluded3":"9"');

  // Typed figures are not validated: letters count as 0.
  await field(page, 'assessed').fill('ten');
  await expect(boxLines(page, 'assessed').nth(1)).toHaveText('n = 0');
  await expect(boxLines(page, 'included').nth(1)).toHaveText('n = 0');

  // Solid boxes lead to the sheets behind them.
  await box(page, 'screened').click();
  await expect(page.getByRole('tab', { name: /^Journals/ })).toHaveAttribute('aria-selected', 'true');
});

test('a stored report comes back with its extra keys, and the second arm widens the figure', async ({ page, request }) => {
  const folder = tempFolder('prisma');
  const projectPath = await makeProject(request, 'Stored', undefined, folder);
  await requireCommand(request, 'save_prisma_report', {
    projectPath,
    reportJson: '{"registers":"3","websites":"12","note":"kept"}',
  });
  const first = await screen(request, projectPath, 'First run');
  const newest = await screen(request, projectPath, 'Second run', { ...DEFAULT_RULE, abdc: null, yearTo: 2020 });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Stored');
  await showSheet(page, 'PRISMA');

  await expect(boxLines(page, 'identified').nth(2)).toHaveText('Registers (n = 3)');
  const select = page.locator('.prisma-run-picker select');
  await expect(select).toHaveValue(newest.ruleId);
  await expect(boxLines(page, 'excluded').nth(1)).toHaveText('Journal quality (n = 4)');
  await select.selectOption(first.ruleId);
  await expect(boxLines(page, 'excluded').nth(1)).toHaveText('Journal quality (n = 3)');

  const diagram = page.locator('.prisma-diagram');
  await expect(diagram).toHaveAttribute('width', '700');
  await expect(field(page, 'websites')).toHaveCount(0);
  await page.getByLabel('Include searches outside databases').check();
  await expect(diagram).toHaveAttribute('width', '900');
  await expect(field(page, 'websites')).toHaveValue('12');
  await expect(boxLines(page, 'other-identified').nth(1)).toHaveText('Websites (n = 12)');

  await field(page, 'sought').fill('1');
  await expect.poll(() => storedReport(request, projectPath)).toContain('"sought":"1"');
  const stored = await storedReport(request, projectPath);
  expect(stored.endsWith(',"otherAssessed":"","note":"kept"}')).toBe(true);
  expect(stored).toContain('"websites":"12"');

  // The figure as drawn, with its second arm, at three times its size.
  const target = join(folder, 'flow.png');
  await queueDialogAnswers(request, [target]);
  await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
  await waitForFile(target);
  expect(pngSize(target)).toEqual({ width: 2700, height: 2280 });
  expect((await dialogCalls(request)).at(-1)).toEqual({
    command: 'plugin:dialog|save',
    options: { defaultPath: 'Stored-prisma-flow.png', filters: [{ name: 'PNG image', extensions: ['png'] }] },
  });

  await page.getByLabel('Include searches outside databases').uncheck();
  const narrow = join(folder, 'narrow.png');
  await queueDialogAnswers(request, [narrow]);
  await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
  await waitForFile(narrow);
  expect(pngSize(narrow)).toEqual({ width: 2100, height: 2280 });

  // A cancelled dialog writes nothing.
  const before = (await dialogCalls(request)).length;
  await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
  await expect.poll(async () => (await dialogCalls(request)).length).toBe(before + 1);
  expect(existsSync(join(folder, 'Stored-prisma-flow.png'))).toBe(false);
});

test('"Go to Journals" switches the view', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'No runs');
  await openPage(page);
  await openInPage(page, request, projectPath, 'No runs');
  await showSheet(page, 'PRISMA');
  await page.getByRole('button', { name: 'Go to Journals' }).click();
  await expect(page.getByRole('tab', { name: /^Journals/ })).toHaveAttribute('aria-selected', 'true');
});

// Where two PNG files differ, in pixels of the images: the box round every
// pixel that is not the same in both, and how many there are.
async function pixelDifference(page: Page, first: string, second: string) {
  const images = [first, second].map((path) => `data:image/png;base64,${readFileSync(path).toString('base64')}`);
  return page.evaluate(async (sources) => {
    const pixels = await Promise.all(
      sources.map(async (source) => {
        const image = new Image();
        image.src = source;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        return { width: canvas.width, data: context.getImageData(0, 0, canvas.width, canvas.height).data };
      }),
    );
    const [a, b] = pixels;
    let count = 0;
    let left = Infinity, right = -1, top = Infinity, bottom = -1;
    for (let i = 0; i < a.data.length; i += 4) {
      if (a.data[i] === b.data[i] && a.data[i + 1] === b.data[i + 1] && a.data[i + 2] === b.data[i + 2]) continue;
      const x = (i / 4) % a.width;
      const y = Math.floor(i / 4 / a.width);
      count += 1;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
    return { count, left, right, top, bottom };
  }, images);
}

test('a reason of 60 characters keeps its count on the sheet and in the saved figure', async ({ page, request }) => {
  const folder = tempFolder('prisma-reason');
  try {
    const projectPath = await makeProject(request, 'Long reason', undefined, folder);
    await openPage(page);
    await openInPage(page, request, projectPath, 'Long reason');
    await showSheet(page, 'PRISMA');
    const reason = 'Not about authorship of generative AI in academic publishing';
    expect(reason).toHaveLength(60);
    await field(page, 'reason1').fill(reason);
    await field(page, 'excluded1').fill('40');

    // The figure's own text, as it is drawn and as it is saved.
    await expect(boxLines(page, 'reports-excluded')).toHaveText([
      'Reports excluded:',
      'Not about authorship of generative AI in',
      'academic publishing (n = 40)',
      'Reason 2 (n = —)',
      'Reason 3 (n = —)',
    ]);
    const markup = await page.locator('.prisma-diagram').evaluate((svg) => new XMLSerializer().serializeToString(svg));
    expect(markup).toContain('>academic publishing (n = 40)</text>');

    // The saved images with the count and without it differ, and only where
    // the reason's count is drawn: its second line in the box, at three
    // times the figure's size.
    const withCount = join(folder, 'with-count.png');
    await queueDialogAnswers(request, [withCount]);
    await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
    await expect(page.getByText('Saved with-count.png.')).toBeVisible();
    await field(page, 'excluded1').fill('');
    await expect(boxLines(page, 'reports-excluded').nth(2)).toHaveText('academic publishing (n = —)');
    const withoutCount = join(folder, 'without-count.png');
    await queueDialogAnswers(request, [withoutCount]);
    await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
    await expect(page.getByText('Saved without-count.png.')).toBeVisible();

    const changed = await pixelDifference(page, withCount, withoutCount);
    expect(changed.count).toBeGreaterThan(0);
    const lineBaseline = 400 + 18 + 14 * 2;
    expect(changed.top).toBeGreaterThanOrEqual(3 * (lineBaseline - 12));
    expect(changed.bottom).toBeLessThanOrEqual(3 * (lineBaseline + 4));
    expect(changed.left).toBeGreaterThanOrEqual(3 * 364);
    expect(changed.right).toBeLessThanOrEqual(3 * 584);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
