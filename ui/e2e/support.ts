import { expect, type APIRequestContext, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const dataHome = process.env.CORVANE_TEST_DATA_HOME!;
export const bridgeToken = process.env.CORVANE_BRIDGE_TOKEN!;

// A fresh folder inside the run's folder, which the run removes at its end.
export function tempFolder(prefix: string): string {
  return mkdtempSync(join(process.env.CORVANE_TEST_ROOT!, `${prefix}-`));
}
export const appData = join(dataHome, 'com.corvane.studio');
export const recentFile = join(appData, 'recent-projects.json');

export function writeRecentFile(contents: string) {
  mkdirSync(appData, { recursive: true });
  writeFileSync(recentFile, contents);
}

export function removeRecentFile() {
  rmSync(recentFile, { force: true });
}

export type Answer = { ok: true; value: unknown } | { ok: false; value: unknown };

// A command sent straight to the bridge, the way the page sends it.
export async function ipc(request: APIRequestContext, name: string, args: object = {}): Promise<Answer> {
  const response = await request.post('/ipc', { data: JSON.stringify([name, JSON.stringify(args)]) });
  expect(response.status()).toBe(200);
  const body = await response.json();
  return 'ok' in body ? { ok: true, value: body.ok } : { ok: false, value: body.err };
}

export async function resetBridge(request: APIRequestContext) {
  expect((await request.post('/test/reset')).status()).toBe(200);
}

export async function queueDialogAnswers(request: APIRequestContext, answers: unknown[]) {
  expect((await request.post('/test/dialog-answers', { data: JSON.stringify(answers) })).status()).toBe(200);
}

export async function dialogCalls(request: APIRequestContext): Promise<{ command: string; options: unknown }[]> {
  return (await request.get('/test/dialog-calls')).json();
}

// The commands the page sends, in order, as [name, arguments].
export function recordCommands(page: Page): [string, unknown][] {
  const sent: [string, unknown][] = [];
  page.on('request', (req) => {
    if (req.url().endsWith('/ipc') && req.method() === 'POST') {
      const [name, args] = JSON.parse(req.postData() ?? '[]');
      sent.push([name, JSON.parse(args)]);
    }
  });
  return sent;
}

export async function openPage(page: Page) {
  await page.goto('/index.html');
  await expect(page.locator('.sidebar')).toBeVisible();
}
