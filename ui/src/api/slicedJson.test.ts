import { describe, expect, it, vi } from 'vitest';
import { parseJsonInSlices, readTextInSlices, SLICED_FROM } from './slicedJson';

// Journal-like records whose texts hold everything the scan must not take
// for structure: brackets, braces, commas, quotes and backslashes.
function journals(count: number, nested = false) {
  return Array.from({ length: count }, (_, i) => ({
    journal: `Journal ${i} [a], {b}, "c" \\ d \\"`,
    issn: i % 7 === 0 ? '' : `${1000 + i}-5678`,
    papers: i,
    citeScore: i % 3 === 0 ? null : i / 8,
    ft50: i % 2 === 0,
    ...(nested ? { issns: [`${i}`, `${i + 1}`] } : {}),
  }));
}

function answer(value: unknown) {
  return JSON.stringify({ ok: value });
}

describe('parseJsonInSlices', () => {
  const cases: { name: string; value: unknown }[] = [
    { name: 'one large array among small values', value: { dataset: { fileName: 'a]",b', journals: journals(12000), years: { 2020: 3 } } } },
    { name: 'two large arrays, one with arrays in its elements', value: { a: journals(6000, true), b: [journals(6000), [1, 2]] } },
    { name: 'a large array of numbers at the top', value: Array.from({ length: 140_000 }, (_, i) => 100_000 + i * 1.5) },
  ];
  for (const { name, value } of cases) {
    it(`reads ${name} as JSON.parse does, giving the page back between slices`, async () => {
      const text = answer(value);
      expect(text.length).toBeGreaterThan(SLICED_FROM);
      // Whole, and in the pieces a body may arrive in: an empty one, and one
      // that ends inside an escape.
      const cut = text.indexOf('\\') + 1;
      const pieces = [text.slice(0, cut), '', text.slice(cut, cut + 1000), text.slice(cut + 1000)];
      for (const input of [text, pieces]) {
        let given = 0;
        const parsed = await parseJsonInSlices(input, async () => {
          given++;
        });
        // The texts are JSON.stringify's, so the same value gives the same
        // text back: a comparison that stays quick on a busy machine, where a
        // deep one of a hundred thousand values does not.
        expect(JSON.stringify(parsed) === text).toBe(true);
        expect(given).toBeGreaterThan(2);
      }
    }, 30_000);
  }

  it('parses a small text at once, and refuses malformed text as JSON.parse does', async () => {
    let given = 0;
    const give = async () => {
      given++;
    };
    await expect(parseJsonInSlices('{"ok":[1,"]"]}', give)).resolves.toEqual({ ok: [1, ']'] });
    expect(given).toBe(0);
    const large = answer(journals(9000));
    for (const bad of [large.slice(0, -2), large.replace('"papers":5,', '"papers":5,,'), large + 'x']) {
      await expect(parseJsonInSlices(bad, give)).rejects.toThrow(SyntaxError);
    }
  });
});

describe('readTextInSlices', () => {
  // Three- and four-byte characters at every offset of the pieces.
  const text = 'é€😀 journal '.repeat(200_000);
  const bytes = new TextEncoder().encode(text);
  const chunked = () =>
    new ReadableStream<Uint8Array>({
      start(controller) {
        for (let at = 0; at < bytes.length; at += 777_777) controller.enqueue(bytes.subarray(at, at + 777_777));
        controller.close();
      },
    });

  // The body as the browser keeps it, read back a slice at a time (the
  // test environment's own blobs cannot be read back).
  const stored = {
    size: bytes.length,
    slice: (from: number, to: number) => ({ arrayBuffer: async () => bytes.slice(from, to).buffer }),
  };

  it.each([
    ['as it arrives, its length unknown', () => new Response(chunked()), false],
    ['from a blob, its length known', () => new Response(bytes, { headers: { 'Content-Length': `${bytes.length}` } }), true],
  ])('decodes a large body %s, characters split across pieces included', async (_, make, asBlob) => {
    const response = make();
    const blob = vi.spyOn(response, 'blob').mockResolvedValue(stored as unknown as Blob);
    let given = 0;
    const read = await readTextInSlices(response, async () => {
      given++;
    });
    expect(read.join('') === text).toBe(true);
    expect(given).toBeGreaterThan(2);
    expect(blob).toHaveBeenCalledTimes(asBlob ? 1 : 0);
  });

  it('reads a small body whole', async () => {
    const small = new Response('{"ok":1}', { headers: { 'Content-Length': '8' } });
    const blob = vi.spyOn(small, 'blob');
    expect((await readTextInSlices(small)).join('')).toBe('{"ok":1}');
    expect(blob).not.toHaveBeenCalled();
  });
});
