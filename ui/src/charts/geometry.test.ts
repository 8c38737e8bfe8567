import { describe, expect, it } from 'vitest';
import { annualGeometry, barLength, cutLabel, distributionHeight, trackLength } from './geometry';

const series = (n: number, count = (i: number) => i + 1): [string, number][] =>
  Array.from({ length: n }, (_, i) => [String(2000 + i), count(i)]);

describe('annual production geometry', () => {
  it('rounds tick values half up, stacking equal ones', () => {
    expect(annualGeometry([]).ticks.map((t) => t.value)).toEqual([0, 0, 1, 1, 1]);
    expect(annualGeometry([['2020', 3]]).ticks.map((t) => t.value)).toEqual([0, 1, 2, 2, 3]);
    const ticks = annualGeometry([['2020', 3]]).ticks;
    expect(ticks[0].y).toBe(226);
    expect(ticks[4].y).toBe(16);
  });

  it('puts a single year at the left edge', () => {
    const g = annualGeometry([['2021', 5]]);
    expect(g.points).toEqual([{ x: 46, y: 16, year: '2021', count: 5 }]);
    expect(g.labels).toEqual([{ x: 46, year: '2021' }]);
  });

  it('spreads the span over the plot and labels every step-th year and the last', () => {
    const years = (g: ReturnType<typeof annualGeometry>) => g.labels.map((l) => Number(l.year) - 2000);
    expect(annualGeometry(series(2)).points.map((p) => p.x)).toEqual([46, 624]);
    expect(years(annualGeometry(series(12)))).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
    expect(years(annualGeometry(series(13)))).toEqual([0, 2, 4, 6, 8, 10, 12]);
    expect(years(annualGeometry(series(30)))).toEqual([0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 29]);
  });

  it('places years by value, with a point at zero for each year without papers', () => {
    const g = annualGeometry([
      ['2018', 9],
      ['2004', 1],
      ['2006', 2],
      ['2009', 3],
      ['2016', 6],
      ['2017', 8],
    ]);
    const step = 578 / 14;
    expect(g.points.map((p) => [p.year, p.count])).toEqual(
      [
        [2004, 1], [2005, 0], [2006, 2], [2007, 0], [2008, 0], [2009, 3], [2010, 0], [2011, 0],
        [2012, 0], [2013, 0], [2014, 0], [2015, 0], [2016, 6], [2017, 8], [2018, 9],
      ].map(([year, count]) => [String(year), count]),
    );
    g.points.forEach((p) => expect(p.x).toBeCloseTo(46 + (Number(p.year) - 2004) * step, 9));
    expect(g.points.find((p) => p.year === '2012')!.y).toBe(226);
    expect(g.labels.map((l) => l.year)).toEqual(['2004', '2006', '2008', '2010', '2012', '2014', '2016', '2018']);
  });

  it('keeps a very wide span to a zero point at each end of a gap', () => {
    const g = annualGeometry([
      ['-2147483648', 1],
      ['2020', 2],
      ['2147483647', 3],
    ]);
    expect(g.points.map((p) => p.year)).toEqual([
      '-2147483648',
      '-2147483647',
      '2019',
      '2020',
      '2021',
      '2147483646',
      '2147483647',
    ]);
    expect(g.points[0].x).toBe(46);
    expect(g.points[6].x).toBe(624);
    expect(g.labels).toHaveLength(13);
  });

  it('scales counts against at least 1', () => {
    const g = annualGeometry([
      ['2020', 0],
      ['2021', 0],
    ]);
    expect(g.points.map((p) => p.y)).toEqual([226, 226]);
  });
});

describe('distribution geometry', () => {
  it('has a height of at least 60', () => {
    expect(distributionHeight(0)).toBe(60);
    expect(distributionHeight(1)).toBe(60);
    expect(distributionHeight(10)).toBe(284);
  });

  it('cuts labels to the width of their column', () => {
    const fifty = 'x'.repeat(50);
    expect(cutLabel(fifty, 320)).toBe('x'.repeat(48) + '…');
    expect(cutLabel('x'.repeat(49), 320)).toBe('x'.repeat(49));
    expect(cutLabel('y'.repeat(16), 110)).toBe('y'.repeat(14) + '…');
    expect(cutLabel('y'.repeat(15), 110)).toBe('y'.repeat(15));
  });

  it('draws a bar of 0 two units long and the largest one the whole track', () => {
    expect(trackLength(320)).toBe(362);
    expect(barLength(0, 5, 362)).toBe(2);
    expect(barLength(5, 5, 362)).toBe(362);
    expect(barLength(0, 0, 362)).toBe(2);
  });
});
