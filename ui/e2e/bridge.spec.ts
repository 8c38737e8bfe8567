import { expect, test } from '@playwright/test';
import { request as httpRequest } from 'node:http';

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
  expect(await send('/index.html', { Host: own })).toBe(200);
  expect(await send('/ipc', { Host: own, Origin: `http://${own}` }, call)).toBe(200);
  for (const host of [`localhost:${port}`, 'evil.example', `127.0.0.1:${port + 1}`, '127.0.0.1', `0.0.0.0:${port}`]) {
    expect(await send('/index.html', { Host: host }), host).toBe(403);
    expect(await send('/ipc', { Host: host }, call), host).toBe(403);
  }
  for (const origin of ['http://evil.example', `http://localhost:${port}`, 'null', `https://${own}`]) {
    expect(await send('/ipc', { Host: own, Origin: origin }, call), origin).toBe(403);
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

test('numbered calls run in the order the page sent them, and a missing one stops no one for long', async ({
  request,
}) => {
  const level = (n: number) => ['set_title_matching', JSON.stringify({ level: n })];
  const numbered = (mark: string, n: number, body: string[]) =>
    request.post('/ipc', { data: JSON.stringify(body), headers: { 'X-Corvane-Order': `${mark} ${n}` } });
  try {
    // The second call overtakes the first on its way: the first still runs first.
    const second = numbered('overtaken', 1, level(2));
    await new Promise((done) => setTimeout(done, 60));
    await numbered('overtaken', 0, level(0));
    await second;
    expect(await (await request.post('/ipc', { data: JSON.stringify(['get_title_matching', '{}']) })).json()).toEqual({
      ok: 2,
    });
    // A call whose predecessor never comes is answered all the same.
    expect((await (await numbered('lost', 5, level(0))).json()).ok).toBeDefined();
  } finally {
    await request.post('/ipc', { data: JSON.stringify(level(1)) });
  }
});
