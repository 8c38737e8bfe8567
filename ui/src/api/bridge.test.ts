import { afterEach, describe, expect, it, vi } from 'vitest';
import { askShell, decodeAnswer, encodeRequest, invokeCommand } from './bridge';
import { openDialog, saveDialog } from './fileDialogs';

function installNative(answer: (message: unknown) => unknown) {
  const postMessage = vi.fn(async (message: unknown) => answer(message));
  window.webkit = { messageHandlers: { invoke: { postMessage } } };
  return postMessage;
}

afterEach(() => {
  delete window.webkit;
  vi.unstubAllGlobals();
});

describe('request and answer texts', () => {
  it('keeps the arguments as JSON text beside the name', () => {
    expect(encodeRequest('open_project', { projectPath: '/a b' })).toEqual(['open_project', '{"projectPath":"/a b"}']);
    expect(encodeRequest('get_title_matching')).toEqual(['get_title_matching', '{}']);
  });

  it('reads resolved and rejected answers, and refuses anything else', () => {
    expect(decodeAnswer('{"ok":{"a":[1,null]}}')).toEqual({ ok: true, value: { a: [1, null] } });
    expect(decodeAnswer('{"ok":null}')).toEqual({ ok: true, value: null });
    expect(decodeAnswer('{"err":"No."}')).toEqual({ ok: false, value: 'No.' });
    for (const bad of ['[]', 'null', '{}', '"ok"', '{"value":1}']) {
      expect(() => decodeAnswer(bad)).toThrow(Error);
    }
    expect(() => decodeAnswer(42)).toThrow(Error);
  });
});

describe('invokeCommand through the native handler', () => {
  it('sends one text and resolves with the decoded value', async () => {
    const post = installNative(() => '{"ok":{"projectName":"Review"}}');
    await expect(invokeCommand('open_project', { projectPath: '/p.corvane' })).resolves.toEqual({
      projectName: 'Review',
    });
    expect(post).toHaveBeenCalledTimes(1);
    expect(JSON.parse(post.mock.calls[0][0] as string)).toEqual(['open_project', '{"projectPath":"/p.corvane"}']);
  });

  it('rejects with the bare sentence, not an Error', async () => {
    installNative(() => '{"err":"Choose a Corvane project folder ending in .corvane."}');
    const reason = await invokeCommand('open_project', { projectPath: '/x' }).catch((e: unknown) => e);
    expect(reason).toBe('Choose a Corvane project folder ending in .corvane.');
  });

  it('prefers the native handler over the bridge', async () => {
    installNative(() => '{"ok":2}');
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    await expect(invokeCommand('get_title_matching')).resolves.toBe(2);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('invokeCommand through the bridge', () => {
  it('posts the same text to /ipc and reads the answer', async () => {
    const fetchSpy = vi.fn(async () => new Response('{"err":"Unknown title matching level."}'));
    vi.stubGlobal('fetch', fetchSpy);
    const reason = await invokeCommand('set_title_matching', { level: 9 }).catch((e: unknown) => e);
    expect(reason).toBe('Unknown title matching level.');
    const [url, init] = fetchSpy.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/ipc');
    expect(init.method).toBe('POST');
    expect(JSON.parse(init.body as string)).toEqual(['set_title_matching', '{"level":9}']);
    // Numbered so the bridge can keep the order they were sent in.
    await invokeCommand('list_recent_projects').catch(() => {});
    const calls = fetchSpy.mock.calls as unknown as [string, RequestInit][];
    const order = calls.map(([, call]) => call.headers as Record<string, string>);
    const [mark, first] = order[0]['X-Corvane-Order'].split(' ');
    expect(order[1]['X-Corvane-Order']).toBe(`${mark} ${Number(first) + 1}`);
  });

  it('asks the shell beside the commands: unnumbered, and taking no number from them', async () => {
    const fetchSpy = vi.fn(async () => new Response('{"ok":null}'));
    vi.stubGlobal('fetch', fetchSpy);
    await invokeCommand('get_title_matching');
    await askShell('plugin:progress|read');
    await invokeCommand('get_title_matching');
    const headers = (fetchSpy.mock.calls as unknown as [string, RequestInit][]).map(
      ([, call]) => call.headers as Record<string, string>,
    );
    expect(headers[1]['X-Corvane-Order']).toBeUndefined();
    const [mark, first] = headers[0]['X-Corvane-Order'].split(' ');
    expect(headers[2]['X-Corvane-Order']).toBe(`${mark} ${Number(first) + 1}`);
  });

  it('lets a carrier failure reject with a non-text value', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
    const reason = await invokeCommand('list_recent_projects').catch((e: unknown) => e);
    expect(typeof reason).not.toBe('string');
  });
});

describe('dialogs', () => {
  it('pass their options under `options` to the shell commands', async () => {
    const post = installNative(() => '{"ok":"/home/r/p.corvane"}');
    const filters = [{ name: 'CSV', extensions: ['csv'] }];
    await expect(openDialog({ multiple: false, directory: true, title: 'Open a Corvane project' })).resolves.toBe(
      '/home/r/p.corvane',
    );
    await saveDialog({ defaultPath: 'export.csv', filters });
    const [openName, openArgs] = JSON.parse(post.mock.calls[0][0] as string);
    expect(openName).toBe('plugin:dialog|open');
    expect(JSON.parse(openArgs)).toEqual({
      options: { multiple: false, directory: true, title: 'Open a Corvane project' },
    });
    const [saveName, saveArgs] = JSON.parse(post.mock.calls[1][0] as string);
    expect(saveName).toBe('plugin:dialog|save');
    expect(JSON.parse(saveArgs)).toEqual({ options: { defaultPath: 'export.csv', filters } });
  });

  it('answer null when cancelled', async () => {
    installNative(() => '{"ok":null}');
    await expect(openDialog({ multiple: true })).resolves.toBeNull();
    await expect(saveDialog({})).resolves.toBeNull();
  });
});
