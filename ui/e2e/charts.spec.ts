import { expect, test, type Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  makeProject,
  openInPage,
  pngSize,
  requireCommand,
  showSheet,
  tempFolder,
  waitForFile,
  writtenText,
} from './projects';
import { openPage, queueDialogAnswers, removeRecentFile, resetBridge } from './support';

// The shell renews the handles and hosts the import dialog; both are needed
// to see tables that arrive late get their handles.

test.beforeEach(async ({ request }) => {
  removeRecentFile();
  await resetBridge(request);
});

async function dragHandle(page: Page, header: ReturnType<Page['locator']>, by: number) {
  const handle = header.locator('.col-resizer');
  await handle.hover();
  const box = (await handle.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + by, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
}

test('header cells of tables shown with the view get handles that resize down to 56 pixels', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Resizing');
  await openPage(page);
  await openInPage(page, request, projectPath, 'Resizing');
  await showSheet(page, 'Journals');
  const headers = page.locator('.journal-card .data-table thead th');
  expect(await headers.count()).toBeGreaterThan(0);
  await expect(headers.locator('.col-resizer')).toHaveCount(await headers.count());
  await expect(headers.first().locator('.col-resizer')).toHaveAttribute('aria-hidden', 'true');

  // The style carries the dragged width; the table's own layout may still
  // give a cell more room than that.
  const papers = headers.nth(1);
  await dragHandle(page, papers, -2000);
  await expect(papers).toHaveAttribute('style', 'width: 56px;');
  await expect(page.locator('body')).not.toHaveCSS('cursor', 'col-resize');
  await dragHandle(page, papers, 100);
  const widened = Number((await papers.getAttribute('style'))!.match(/width: ([\d.]+)px/)![1]);
  expect(widened).toBeGreaterThan(56 + 90);
});

test('tables that arrive later get handles only at the next change of view, data or dialog', async ({ page, request }) => {
  const projectPath = await makeProject(request, 'Late tables');
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Late tables');
  await showSheet(page, 'Summary');
  await expect(page.locator('.summary-table')).toBeVisible();
  await expect(page.locator('.col-resizer')).toHaveCount(0);
  await page.locator('.topbar').getByRole('button', { name: 'Add data' }).click();
  await expect(page.getByRole('dialog')).toBeVisible();
  // Sources (6), documents (4) and authors (3).
  await expect(page.locator('.col-resizer')).toHaveCount(13);
});

test('a saved figure is three times its size, on white', async ({ page, request }) => {
  const folder = tempFolder('charts');
  const projectPath = await makeProject(request, 'Figures', undefined, folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Figures');
  await showSheet(page, 'Summary');
  const target = join(folder, 'years.png');
  await queueDialogAnswers(request, [target]);
  await page.locator('.chart-card').first().getByRole('button', { name: 'Save PNG' }).click();
  await waitForFile(target);
  expect(pngSize(target)).toEqual({ width: 1920, height: 780 });

  const url = `data:image/png;base64,${readFileSync(target).toString('base64')}`;
  const pixels = await page.evaluate(async (source) => {
    const image = new Image();
    await new Promise((done) => {
      image.onload = done;
      image.src = source;
    });
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const corner = Array.from(context.getImageData(0, 0, 1, 1).data);
    // The first year's dot: x 46, y 16 + 210 - 1/2 * 210 at scale 3.
    const dot = Array.from(context.getImageData(46 * 3, 121 * 3, 1, 1).data);
    return { corner, dot };
  }, url);
  expect(pixels.corner).toEqual([255, 255, 255, 255]);
  expect(pixels.dot.slice(0, 3).every((v) => v < 80)).toBe(true);
});

// Darkness of one pixel of a PNG data URL, as the mean of its colour values.
async function shade(page: Page, url: string, x: number, y: number): Promise<number> {
  return page.evaluate(
    async ([source, px, py]) => {
      const image = new Image();
      await new Promise((done) => {
        image.onload = done;
        image.src = source as string;
      });
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const [r, g, b] = context.getImageData(px as number, py as number, 1, 1).data;
      return (r + g + b) / 3;
    },
    [url, x, y] as const,
  );
}

test('years with a gap stand at their value, the gap at zero, on the sheet, in the PNG and in the pack', async ({
  page,
  request,
}) => {
  const folder = tempFolder('gap');
  const counts: [number, number][] = [[2004, 1], [2006, 2], [2009, 3], [2016, 6], [2017, 8], [2018, 9]];
  const rows = counts.flatMap(([year, n]) =>
    Array.from({ length: n }, (_, i) => `"Doe J.",Paper ${year}-${i},${year},Journal of Finance,1,10.5/${year}.${i},,Article,English`),
  );
  const csv = ['Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document', ...rows];
  const projectPath = await makeProject(request, 'Gap years', csv.join('\n'), folder);
  await requireCommand(request, 'project_summary', { projectPath });
  await openPage(page);
  await openInPage(page, request, projectPath, 'Gap years');
  await showSheet(page, 'Summary');

  // One point a year from 2004 to 2018, 578 / 14 units apart; 2012 sits on the axis.
  const figure = page.locator('.chart-card').first();
  const dots = figure.locator('.chart-dot');
  await expect(dots).toHaveCount(15);
  const placed = await dots.evaluateAll((all) => all.map((d) => [Number(d.getAttribute('cx')), Number(d.getAttribute('cy'))]));
  placed.forEach(([x], i) => expect(x).toBeCloseTo(46 + (i * 578) / 14, 6));
  expect(placed[8][1]).toBe(226);
  await expect(figure.locator('.chart-year')).toHaveText(['2004', '2006', '2008', '2010', '2012', '2014', '2016', '2018']);

  // The line runs along the axis at 2012 in the saved image and in the pack.
  const at2012 = [Math.round((46 + (8 * 578) / 14) * 3), 226 * 3] as const;
  const png = join(folder, 'years.png');
  await queueDialogAnswers(request, [png]);
  await figure.getByRole('button', { name: 'Save PNG' }).click();
  await waitForFile(png);
  const saved = `data:image/png;base64,${readFileSync(png).toString('base64')}`;
  expect(await shade(page, saved, ...at2012)).toBeLessThan(100);

  const pack = join(folder, 'pack.doc');
  await queueDialogAnswers(request, [pack]);
  await page.getByRole('button', { name: 'Publication pack (Word)' }).click();
  await expect(page.getByRole('button', { name: 'Saved' })).toBeVisible();
  const first = writtenText(pack).match(/<img src="(data:image\/png;base64,[^"]+)"/)![1];
  expect(await shade(page, first, ...at2012)).toBeLessThan(100);
});
