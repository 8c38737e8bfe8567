import { expect, type APIRequestContext, type Page } from '@playwright/test';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ipc, queueDialogAnswers, tempFolder } from './support';

export { tempFolder };

// Small projects for the reporting suites, made through the bridge itself.
// Their journals are ones whose ratings agree between the small lists of a
// plain build and the full official lists: the Annals are ABDC A*, 4OR is
// ABDC B, and the other titles are on no list.
export const PAPERS_CSV = [
  'Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document',
  '"Doe J.; Roe R.",Annals paper,2020,Academy of Management Annals,10,10.1/a,,Article,English',
  '"Doe J.",Second annals paper,2021,Academy of Management Annals,1234,10.1/b,,Article,English',
  '"Lee K.",Operations paper,2021,4OR,0,10.1/c,1619-4500,Review,English',
  '"Poe E.",Unrated paper,2022,"Journal, Nobody Rates",,10.1/d,,Article,German',
  '"Moe M.",Paper without a journal,2022,,3,10.1/e,,Article,English',
  '"Doe J.; Roe R.",Annals paper,2020,Academy of Management Annals,10,10.1/a,,Article,English',
  '"Nobody",,2020,Academy of Management Annals,1,,,Article,English',
].join('\n');


// A new project from the given CSV text, committed through the bridge.
export async function makeProject(
  request: APIRequestContext,
  name: string,
  csv = PAPERS_CSV,
  folder = tempFolder('fixture'),
): Promise<string> {
  const source = join(folder, `${name}.csv`);
  writeFileSync(source, csv);
  const projectPath = join(folder, `${name}.corvane`);
  const created = await ipc(request, 'commit_import_many', { sourcePaths: [source], projectPath, mapping: null });
  expect(created.ok, String(created.value)).toBe(true);
  return projectPath;
}

// A command the test relies on, sent straight to the bridge; it must answer.
export async function requireCommand(request: APIRequestContext, name: string, args: object) {
  const answer = await ipc(request, name, args);
  expect(answer.ok, String(answer.value)).toBe(true);
  return answer;
}

export const DEFAULT_RULE = {
  abdc: { edition: '2025', minGrade: 'A' },
  abs: null,
  scopus: null,
  ft50: false,
  yearFrom: null,
  yearTo: null,
  documentTypes: [],
  languages: [],
};

export async function screen(
  request: APIRequestContext,
  projectPath: string,
  label: string,
  rule: object = DEFAULT_RULE,
) {
  const answer = await requireCommand(request, 'apply_quality_screening', { projectPath, label, rule });
  expect(answer.ok, String(answer.value)).toBe(true);
  return answer.value as { ruleId: string; included: number; excluded: number };
}

// Opens the project through the top bar's folder dialog.
export async function openInPage(page: Page, request: APIRequestContext, projectPath: string, name: string) {
  await queueDialogAnswers(request, [projectPath]);
  await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
  await expect(page.locator('.switcher-title')).toHaveText(name);
}

// The quality filter panel, and one criterion's row in it by its exact name.
export const qualityPanel = (page: Page) => page.locator('.quality-panel');
export const qualityRow = (page: Page, name: string) =>
  qualityPanel(page)
    .locator('.quality-row')
    .filter({ has: page.locator('.quality-name', { hasText: new RegExp(`^${name}$`) }) });

export async function showSheet(page: Page, tab: 'Overview' | 'Papers' | 'Journals' | 'PRISMA' | 'Summary') {
  await page.getByRole('tablist', { name: 'Project sheets' }).getByRole('tab', { name: new RegExp(`^${tab}`) }).click();
}

// Width and height from a PNG file's header.
export function pngSize(path: string): { width: number; height: number } {
  const bytes = readFileSync(path);
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// The text a file-writing command wrote, after its byte-order mark.
export function writtenText(path: string): string {
  const bytes = readFileSync(path);
  expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
  return bytes.subarray(3).toString('utf8');
}

// Waits for a file to appear and stop growing.
export async function waitForFile(path: string) {
  await expect.poll(() => {
    try {
      return readFileSync(path).length;
    } catch {
      return 0;
    }
  }).toBeGreaterThan(0);
}
