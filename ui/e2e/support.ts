import { expect, type APIRequestContext, type Locator, type Page, type Request } from '@playwright/test';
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

const isCommand = (req: Request) => req.url().endsWith('/ipc') && req.method() === 'POST';

// The page's commands still on their way, for settled().
const underWay = new WeakMap<Page, Set<Request>>();

// Follows the page's commands from now on (openPage and recordCommands do).
export function followCommands(page: Page) {
  if (underWay.has(page)) return;
  const open = new Set<Request>();
  underWay.set(page, open);
  page.on('request', (req) => {
    if (isCommand(req)) open.add(req);
  });
  page.on('requestfinished', (req) => open.delete(req));
  page.on('requestfailed', (req) => open.delete(req));
}

// Resolves once the page has settled: no command of it is on its way, and it
// has drawn two frames and run the tasks queued before them since the last
// answer came. Its answers are handled by then, and any command they set off
// has been sent (and is waited for in turn). A test that checks that nothing
// more happens looks after this.
export async function settled(page: Page) {
  const open = underWay.get(page);
  if (!open) throw new Error('settled() needs followCommands() before the page sends anything');
  do {
    await expect.poll(() => open.size).toBe(0);
    await page.evaluate(
      () =>
        new Promise<void>((done) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() => {
              // Behind the tasks React queued by then, which go the same way.
              const channel = new MessageChannel();
              channel.port1.onmessage = () => done();
              channel.port2.postMessage(null);
            }),
          ),
        ),
    );
  } while (open.size > 0);
}

// Whether any of the element shows in the window now, inside whatever scroll
// boxes hold it (as toBeInViewport sees it, without waiting).
export function inView(locator: Locator): Promise<boolean> {
  return locator.evaluate(
    (element) =>
      new Promise<boolean>((done) => {
        const observer = new IntersectionObserver(([entry]) => {
          observer.disconnect();
          done(entry.intersectionRatio > 0);
        });
        observer.observe(element);
      }),
  );
}

// The commands the page sends, in order, as [name, arguments].
export function recordCommands(page: Page): [string, unknown][] {
  followCommands(page);
  const sent: [string, unknown][] = [];
  page.on('request', (req) => {
    if (isCommand(req)) {
      const [name, args] = JSON.parse(req.postData() ?? '[]');
      sent.push([name, JSON.parse(args)]);
    }
  });
  return sent;
}

export async function openPage(page: Page) {
  followCommands(page);
  await page.goto('/index.html');
  await expect(page.locator('.sidebar')).toBeVisible();
}
