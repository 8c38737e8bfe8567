import { describe, expect, it } from 'vitest';
import { count, fields, list, misfitInSlices, nullable, pair, record, text, type Shape } from './shapes';

type Item = { name: string; n: number | null };
const item = fields<Item>({ name: text, n: nullable(count) });
const answer = fields<{ items: Item[]; years: Record<string, number>; top: [string, number][] | null }>({
  items: list(item),
  years: record(count),
  top: nullable(list(pair(text, count))),
});
// Lists inside lists, and a list inside a pair: the pauses of the inner
// lists have to add up.
const nested = list(
  fields<{ groups: number[][] | null; tagged: [string, number[]] }>({
    groups: nullable(list(list(count))),
    tagged: pair(text, list(count)),
  }),
);

const many = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `j${i}`, n: i % 3 ? i : null }));
const good = { items: many(5000), years: { '2020': 1 }, top: [['a', 1]] };
const counts = (n: number) => Array.from({ length: n }, (_, i) => i);
const block = () => ({ groups: [counts(1500), counts(1500)], tagged: ['t', counts(10)] });

describe('an answer checked a step at a time', () => {
  it.each<[string, Pick<Shape<unknown>, 'misfit' | 'walk'>, unknown, string | null, boolean]>([
    ['one that fits', answer, good, null, true],
    ['a bad element deep in a long list', answer, { ...good, items: [...many(4500), { name: 1, n: 1 }] }, '.items[4500].name', true],
    ['a list that is an object', answer, { ...good, items: {} }, '.items', false],
    ['a year count as text', answer, { ...good, years: { '2020': '1' } }, '.years["2020"]', true],
    ['a pair cut short', answer, { ...good, top: [['a']] }, '.top[0]', true],
    ['no pairs', answer, { ...good, top: null }, null, true],
    ['not an object', answer, [], '', false],
    ['short lists inside lists', nested, [block(), block()], null, true],
    ['a bad count inside a pair', nested, [block(), { ...block(), tagged: ['t', [1, '2']] }], '[1].tagged[1][1]', true],
    ['no groups', nested, [{ ...block(), groups: null }], null, false],
  ])('finds what the whole check finds in %s', async (_, shape, value, where, long) => {
    expect(shape.misfit(value)).toBe(where);
    let gave = 0;
    const give = async () => {
      gave++;
    };
    expect(await misfitInSlices(shape, value, give, 0)).toBe(where);
    // Thousands of elements, however they nest, are never checked in one go.
    if (long) expect(gave).toBeGreaterThan(0);
  });
});
