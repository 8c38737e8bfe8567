import { expect, type APIRequestContext, type Page, type Route } from '@playwright/test';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ipc, queueDialogAnswers, removeRecentFile, tempFolder } from './support';

export { tempFolder };

// Small source files and projects for the workspace suites, written to a
// fresh temporary folder and imported through the bridge itself.

export const SCOPUS_HEADER =
  'Authors,Title,Year,Source title,Cited by,DOI,ISSN,Document Type,Language of Original Document';

// Four rows, one of them a duplicate by DOI; three journals, one of them on
// no list.
export const SCOPUS_CSV = [
  SCOPUS_HEADER,
  '"Doe J.;Roe R.",Alpha study of markets,2020,Accounting Review,12,10.1/a,0001-4826,Article,English',
  '"Smith A.",Beta analysis,2021,Journal of Finance,3,10.1/b,0022-1082,Article,English',
  '"Smith A.",Beta analysis,2021,Journal of Finance,3,10.1/b,0022-1082,Article,English',
  '"Lee K.",Gamma notes,2019,Unknown Journal of Stuff,,,,Review,German',
].join('\n');


export function writeSource(folder: string, name: string, text: string): string {
  const path = join(folder, name);
  writeFileSync(path, text);
  return path;
}

// n papers with distinct titles, DOIs and years counting up from 2000.
export function papersCsv(n: number, title = (i: number) => `Paper ${String(i + 1).padStart(3, '0')}`): string {
  const rows = Array.from(
    { length: n },
    (_, i) => `"Author ${i}",${title(i)},${2000 + (i % 20)},Journal ${i % 3},${i},10.9/${i},,Article,English`,
  );
  return [SCOPUS_HEADER, ...rows].join('\n');
}

export async function makeProject(
  request: APIRequestContext,
  name: string,
  csv = SCOPUS_CSV,
  folder = tempFolder('ws'),
): Promise<string> {
  const source = writeSource(folder, `${name}.csv`, csv);
  const projectPath = join(folder, `${name}.corvane`);
  const created = await ipc(request, 'commit_import_many', { sourcePaths: [source], projectPath, mapping: null });
  expect(created.ok, String(created.value)).toBe(true);
  return projectPath;
}

// Resolves when the bridge has answered the next call of the command.
export function answerOf(page: Page, name: string) {
  return page.waitForResponse((response) => {
    if (!response.url().endsWith('/ipc')) return false;
    const [command] = JSON.parse(response.request().postData() ?? '[]');
    return command === name;
  });
}

// Opens a project through the top bar's folder dialog and waits until it is
// registered, so that no registration is still under way when a test ends.
export async function openInPage(page: Page, request: APIRequestContext, projectPath: string, name: string) {
  await queueDialogAnswers(request, [projectPath]);
  const registered = answerOf(page, 'register_recent_project');
  await page.locator('.topbar').getByRole('button', { name: 'Open project' }).click();
  await registered;
  await expect(page.locator('.switcher-title')).toHaveText(name);
}

// The bridge runs commands in arrival order: once this answers, every call a
// page of an earlier test had already sent has run, and the recent-projects
// file can be removed without a late registration writing it again.
export async function clearRecentProjects(request: APIRequestContext) {
  await ipc(request, 'get_title_matching');
  removeRecentFile();
}

function commandOf(route: Route): [string, Record<string, unknown>] {
  const [name, args] = JSON.parse(route.request().postData() ?? '["",""]');
  return [name, args ? JSON.parse(args) : {}];
}

// Holds back the bridge's answers to one command until release() is called;
// other commands pass at once.
export async function holdCommand(page: Page, name: string) {
  let release!: () => void;
  const released = new Promise<void>((done) => (release = done));
  const held: Record<string, unknown>[] = [];
  await page.route('**/ipc', async (route) => {
    const [command, args] = commandOf(route);
    if (command !== name) return route.fallback();
    held.push(args);
    await released;
    await route.continue();
  });
  return { release, held };
}

// Answers one command with a rejection carrying the given value.
export async function failCommand(page: Page, name: string, value: unknown) {
  await page.route('**/ipc', async (route) => {
    const [command] = commandOf(route);
    if (command !== name) return route.fallback();
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: value }) });
  });
}
