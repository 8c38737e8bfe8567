import { describe, expect, it } from 'vitest';
import type { DatasetSummary } from '../types';
import { issueSum, periodChip, yearRows } from './overview';

describe('overview', () => {
  it('orders years numerically and keeps small bars visible', () => {
    expect(yearRows({ '2020': 200, '2019': 1, '999': 3 })).toEqual([
      { year: '999', count: 3, width: 2 },
      { year: '2019', count: 1, width: 2 },
      { year: '2020', count: 200, width: 100 },
    ]);
    expect(yearRows({})).toEqual([]);
    // A single record per year fills the bar: the scale never drops under 1.
    expect(yearRows({ '2021': 1 })).toEqual([{ year: '2021', count: 1, width: 100 }]);
  });

  it('adds every issue count', () => {
    expect(issueSum([{ kind: 'a', count: 2, guidance: '' }, { kind: 'b', count: 5, guidance: '' }])).toBe(7);
    expect(issueSum([])).toBe(0);
  });

  it('shows the period only with two years that are not 0', () => {
    const base = { yearMin: 2015, yearMax: 2024 } as DatasetSummary;
    expect(periodChip(base)).toBe('2015–2024');
    expect(periodChip({ ...base, yearMin: null })).toBeNull();
    expect(periodChip({ ...base, yearMax: 0 })).toBeNull();
    expect(periodChip(null)).toBeNull();
  });
});
