import { describe, expect, it } from 'vitest';
import { count, fields, list, misfitInSlices, nullable, pair, record, text } from './shapes';

const item = fields<{ name: string; n: number | null }>({ name: text, n: nullable(count) });
const answer = fields<{ items: { name: string; n: number | null }[]; years: Record<string, number>; top: [string, number][] | null }>({
  items: list(item),
  years: record(count),
  top: nullable(list(pair(text, count))),
});

const many = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `j${i}`, n: i % 3 ? i : null }));
const good = { items: many(5000), years: { '2020': 1 }, top: [['a', 1]] };

describe('an answer checked a batch at a time', () => {
  it.each([
    ['one that fits', good, null],
    ['a bad element deep in a long list', { ...good, items: [...many(4500), { name: 1, n: 1 }] }, '.items[4500].name'],
    ['a list that is an object', { ...good, items: {} }, '.items'],
    ['a year count as text', { ...good, years: { '2020': '1' } }, '.years["2020"]'],
    ['a pair cut short', { ...good, top: [['a']] }, '.top[0]'],
    ['no pairs', { ...good, top: null }, null],
    ['not an object', [], ''],
  ])('finds what the whole check finds in %s', async (_, value, where) => {
    expect(answer.misfit(value)).toBe(where);
    let gave = 0;
    const give = async () => {
      gave++;
    };
    expect(await misfitInSlices(answer, value, give, 0)).toBe(where);
    // A long list is never checked in one go.
    if (Array.isArray((value as { items: unknown }).items) && (value as { items: unknown[] }).items.length > 4096) {
      expect(gave).toBeGreaterThan(1);
    }
  });
});
