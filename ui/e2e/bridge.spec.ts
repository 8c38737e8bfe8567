import { expect, test } from '@playwright/test';
import { request as httpRequest } from 'node:http';
import { bridgeToken } from './support';

const port = Number(process.env.CORVANE_BRIDGE_PORT);

// Raw requests, so that Host and Origin can be anything a hostile page or a
// rebinding name could send.
function send(path: string, headers: Record<string, string>, body?: string): Promise<number> {
  return new Promise((done, failed) => {
    const req = httpRequest(
      { host: '127.0.0.1', port, path, method: body === undefined ? 'GET' : 'POST', headers },
      (res) => {
        res.resume();
        res.on('end', () => done(res.statusCode ?? 0));
      },
    );
    req.on('error', failed);
    req.end(body);
  });
}

const call = JSON.stringify(['get_title_matching', '{}']);

test('the bridge answers only its own loopback address', async () => {
  const own = `127.0.0.1:${port}`;
  const token = { 'X-Corvane-Token': bridgeToken };
  expect(await send('/index.html', { Host: own })).toBe(200);
  expect(await send('/ipc', { Host: own, Origin: `http://${own}`, ...token }, call)).toBe(200);
  for (const host of [`localhost:${port}`, 'evil.example', `127.0.0.1:${port + 1}`, '127.0.0.1', `0.0.0.0:${port}`]) {
    expect(await send('/index.html', { Host: host }), host).toBe(403);
    expect(await send('/ipc', { Host: host, ...token }, call), host).toBe(403);
  }
  for (const origin of ['http://evil.example', `http://localhost:${port}`, 'null', `https://${own}`]) {
    expect(await send('/ipc', { Host: own, Origin: origin, ...token }, call), origin).toBe(403);
  }
});

test('commands and test calls need the bridge token; the page itself does not', async () => {
  const own = { Host: `127.0.0.1:${port}` };
  const wrong: Record<string, string>[] = [
    {},
    { 'X-Corvane-Token': '' },
    { 'X-Corvane-Token': bridgeToken.slice(1) },
    { 'X-Corvane-Token': `${bridgeToken}0` },
  ];
  for (const headers of wrong) {
    const label = JSON.stringify(headers);
    expect(await send('/ipc', { ...own, ...headers }, call), label).toBe(403);
    expect(await send('/test/dialog-answers', { ...own, ...headers }, '["/planted.csv"]'), label).toBe(403);
    expect(await send('/test/reset', { ...own, ...headers }, ''), label).toBe(403);
    expect(await send('/test/dialog-calls', { ...own, ...headers }), label).toBe(403);
  }
  expect(await send('/index.html', own)).toBe(200);
  expect(await send('/test/dialog-calls', { ...own, 'X-Corvane-Token': bridgeToken })).toBe(200);
});

test('a page opened by hand takes the token from its address', async ({ browser }) => {
  const context = await browser.newContext({ baseURL: `http://127.0.0.1:${port}`, extraHTTPHeaders: {} });
  try {
    const page = await context.newPage();
    const firstAnswer = () => page.waitForResponse((r) => r.url().endsWith('/ipc'));
    let answered = firstAnswer();
    await page.goto('/index.html');
    expect((await answered).status()).toBe(403);
    answered = firstAnswer();
    await page.goto('about:blank');
    await page.goto(`/index.html#token=${bridgeToken}`);
    expect((await answered).status()).toBe(200);
    await expect(page.locator('.sidebar')).toBeVisible();
  } finally {
    await context.close();
  }
});

test('malformed command calls are refused without reaching the dispatcher', async ({ request }) => {
  for (const body of ['', 'not json', '["get_title_matching"]', '["a",{}]', '{}']) {
    expect((await request.post('/ipc', { data: body })).status(), body).toBe(400);
  }
});

test('shell commands outside the window capability are refused', async ({ request }) => {
  const response = await request.post('/ipc', { data: JSON.stringify(['plugin:dialog|message', '{}']) });
  expect(await response.json()).toEqual({ err: 'Command plugin:dialog|message not allowed' });
});

test('dialog answers come from the queue in order, then cancel', async ({ request }) => {
  await request.post('/test/reset');
  await request.post('/test/dialog-answers', { data: JSON.stringify(['/a.csv', ['/b.bib', '/c.txt'], '/d.csv']) });
  const open = (options: object) =>
    request.post('/ipc', { data: JSON.stringify(['plugin:dialog|open', JSON.stringify({ options })]) });
  expect(await (await open({ multiple: true })).json()).toEqual({ ok: ['/a.csv'] });
  expect(await (await open({ multiple: true, filters: [{ name: 'Any', extensions: ['*'] }] })).json()).toEqual({
    ok: ['/b.bib', '/c.txt'],
  });
  const save = await request.post('/ipc', {
    data: JSON.stringify(['plugin:dialog|save', JSON.stringify({ options: { defaultPath: 'x.csv' } })]),
  });
  expect(await save.json()).toEqual({ ok: '/d.csv' });
  expect(await (await open({})).json()).toEqual({ ok: null });
  const calls = await (await request.get('/test/dialog-calls')).json();
  expect(calls.map((c: { command: string }) => c.command)).toEqual([
    'plugin:dialog|open',
    'plugin:dialog|open',
    'plugin:dialog|save',
    'plugin:dialog|open',
  ]);
  expect(calls[2].options).toEqual({ defaultPath: 'x.csv' });
});

// Which of two overtaking calls runs first is the arrival order's own test;
// here the bridge reads the page's numbering and answers every call.
test('numbered calls are answered in turn, and one whose predecessor never comes is answered too', async ({
  request,
}) => {
  const level = (n: number) => ['set_title_matching', JSON.stringify({ level: n })];
  const numbered = (mark: string, n: number, body: string[]) =>
    request.post('/ipc', { data: JSON.stringify(body), headers: { 'X-Corvane-Order': `${mark} ${n}` } });
  try {
    await numbered('in-turn', 0, level(2));
    expect(await (await numbered('in-turn', 1, ['get_title_matching', '{}'])).json()).toEqual({ ok: 2 });
    expect((await (await numbered('lost', 5, level(0))).json()).ok).toBeDefined();
  } finally {
    await request.post('/ipc', { data: JSON.stringify(level(1)) });
  }
});
