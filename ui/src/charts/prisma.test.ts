import { describe, expect, it } from 'vitest';
import {
  emptyReport,
  figureValue,
  includedStudies,
  parseStoredReport,
  prismaCounts,
  reportJson,
  wrapBoxLine,
} from './prisma';
import type { ProjectInfo } from '../types';

describe('PRISMA figures', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['12', 12],
    [' 12 ', 12],
    ['1e2', 100],
    ['-3.5', -3.5],
    ['abc', 0],
    ['12abc', 0],
    ['0x10', 0],
  ])('reads %j as %j', (text, value) => {
    expect(figureValue(text)).toBe(value);
  });

  it.each([
    [{ assessed: '204', excluded1: '24', excluded2: '18', excluded3: '9' }, 153],
    [{ assessed: '10', excluded1: '24' }, 0],
    [{ assessed: '', excluded1: '24' }, null],
    [{ assessed: 'letters' }, 0],
    [{ assessed: ' ' }, null],
    [{ assessed: '50', excluded2: 'x' }, 50],
  ])('included studies of %j is %j', (typed, included) => {
    expect(includedStudies({ ...emptyReport(), ...typed })).toBe(included);
  });

  it('writes the fourteen keys in order, then stored extras, compactly', () => {
    const stored = parseStoredReport('{"zeta":{"a":1},"assessed":"7","registers":"2"}')!;
    const json = reportJson({ ...stored, sought: '1' });
    expect(json).toBe(
      '{"registers":"2","sought":"1","notRetrieved":"","assessed":"7","reason1":"","excluded1":"","reason2":"",' +
        '"excluded2":"","reason3":"","excluded3":"","reportsIncluded":"","websites":"","citationSearch":"",' +
        '"otherAssessed":"","zeta":{"a":1}}',
    );
  });

  it('keeps the report when the stored text is empty or not an object', () => {
    for (const text of ['', 'not json', '[1]', '"text"', 'null', 42]) {
      expect(parseStoredReport(text)).toBeNull();
    }
    expect(parseStoredReport('{"assessed":12,"sought":null}')).toMatchObject({ assessed: '12', sought: '' });
  });

  it('counts records identified from the saved papers and both skips', () => {
    const project = { recordCount: 1200, duplicatesSkipped: 150, recordsSkipped: 12 } as ProjectInfo;
    expect(prismaCounts(project, 40)).toEqual({
      databases: 1362,
      duplicates: 150,
      otherRemoved: 12,
      screened: 1200,
      autoExcluded: 40,
    });
  });
});

describe('PRISMA box lines', () => {
  const REASON = 'Not about authorship of generative AI in academic publishing';
  it.each([
    ['a line that fits stays whole', 'Reason 1 (n = —)', 3, ['Reason 1 (n = —)']],
    [
      'a long reason wraps at spaces and keeps its count whole',
      `${REASON} (n = 40)`,
      3,
      ['Not about authorship of generative AI in', 'academic publishing (n = 40)'],
    ],
    [
      'a count that would split goes whole onto the next line',
      'Not about authorship of generative AI papers (n = 1,234)',
      3,
      ['Not about authorship of generative AI papers', '(n = 1,234)'],
    ],
    [
      'a reason too long for its lines is cut short before its count',
      `${REASON} ${REASON} ${REASON} (n = 7)`,
      2,
      ['Not about authorship of generative AI in', 'academic publishing Not about… (n = 7)'],
    ],
    ['a word longer than a line is broken', `${'x'.repeat(50)} (n = 2)`, 3, ['x'.repeat(44), 'xxxxxx (n = 2)']],
  ])('%s', (_, line, maxLines, drawn) => {
    const lines = wrapBoxLine(line, maxLines);
    expect(lines).toEqual(drawn);
    for (const piece of lines) expect(Array.from(piece).length).toBeLessThanOrEqual(44);
  });
});
