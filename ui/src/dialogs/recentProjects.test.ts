import { describe, expect, it } from 'vitest';
import { openedLine, parseRfc3339, projectSymbol } from './recentProjects';

describe('recent projects', () => {
  it('reads the times the back-end writes, nine fraction digits included', () => {
    expect(parseRfc3339('2026-12-17T05:02:18.942988362+00:00')?.toISOString()).toBe('2026-12-17T05:02:18.942Z');
    expect(parseRfc3339('2025-01-02T03:04:05Z')?.toISOString()).toBe('2025-01-02T03:04:05.000Z');
    expect(parseRfc3339('2025-01-02T23:30:00-02:00')?.toISOString()).toBe('2025-01-03T01:30:00.000Z');
    expect(parseRfc3339('yesterday')).toBeNull();
  });

  it('shows the local calendar date, or the written date when unreadable', () => {
    const date = new Date('2025-01-02T03:04:05.000Z');
    expect(openedLine('2025-01-02T03:04:05.123456+00:00', 'en-US')).toBe(`Opened ${date.toLocaleDateString('en-US')}`);
    expect(openedLine('2025-13-99 broken')).toBe('Opened 2025-13-99');
  });

  it('takes the first two characters of the name in capitals', () => {
    expect(projectSymbol('thesis review')).toBe('TH');
    expect(projectSymbol('x')).toBe('X');
    expect(projectSymbol('éa')).toBe('ÉA');
  });
});
