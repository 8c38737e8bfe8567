import { describe, expect, it } from 'vitest';
import {
  formatCount,
  initials,
  papersCount,
  projectNameOf,
  rejectionText,
  saveOutcomeText,
  saveProgressText,
  switcherSubtitle,
  switcherTitle,
} from './format';
import type { DatasetSummary, ProjectInfo, WorkProgress } from './types';

// An inspection that read 12,345 records, of which 12,000 are papers to keep.
const dataset = { fileName: 'scopus.csv', totalRecords: 12345, readyRecords: 12000, uniqueJournals: 0 } as DatasetSummary;
const project = { projectName: 'Review', projectPath: '/r/Review.corvane', recordCount: 11999 } as ProjectInfo;

describe('formatCount', () => {
  it('groups digits by locale and shows a dash for a missing value', () => {
    expect(formatCount(1234567, 'en-US')).toBe('1,234,567');
    expect(formatCount(1234567, 'de-DE')).toBe('1.234.567');
    expect(formatCount(0, 'en-US')).toBe('0');
    expect(formatCount(null)).toBe('—');
    expect(formatCount(undefined)).toBe('—');
    expect(formatCount(Number.NaN)).toBe('—');
  });
});

describe('project switcher', () => {
  it('names the project first, then the dataset file, else nothing open', () => {
    expect(switcherTitle(project, dataset)).toBe('Review');
    expect(switcherTitle(null, dataset)).toBe('scopus.csv');
    expect(switcherTitle(null, null)).toBe('No project open');
  });

  it('counts the papers saved, not the records read, and only with a dataset', () => {
    expect(switcherSubtitle(dataset, project, 'en-US')).toBe('11,999 imported records');
    expect(switcherSubtitle(dataset, null, 'en-US')).toBe('12,000 imported records');
    expect(switcherSubtitle(null, null)).toBe('Open or import to begin');
    expect(papersCount(dataset, project)).toBe(11999);
  });
});

describe('small helpers', () => {
  it('takes the initial of each word', () => {
    expect(initials('Corvane Studio')).toBe('CS');
    expect(initials('  corvane   studio ')).toBe('CS');
    expect(initials('')).toBe('');
  });

  it('shows a rejection only when it is a sentence', () => {
    expect(rejectionText('The project is damaged.', 'Fallback.')).toBe('The project is damaged.');
    expect(rejectionText(new Error('x'), 'Fallback.')).toBe('Fallback.');
    expect(rejectionText(undefined, 'Fallback.')).toBe('Fallback.');
    expect(rejectionText({ message: 'x' }, 'Fallback.')).toBe('Fallback.');
  });
});

describe('long work', () => {
  it.each<[string, WorkProgress, string]>([
    ['before the first reading', null, 'Starting to save…'],
    ['while reading', { stage: 'reading', records: 40960 }, '40,960 of 100,000 records read'],
    ['never past the total', { stage: 'reading', records: 100064 }, '100,000 of 100,000 records read'],
    ['once every record is read', { stage: 'finishing', records: 100000 }, 'All 100,000 records read — finishing the project…'],
  ])('says how far a save is %s', (_, progress, text) => {
    expect(saveProgressText({ projectName: 'Big', totalRecords: 100000, progress }, 'en-US')).toBe(text);
  });

  it('names the project from its folder and a save by its file', () => {
    expect(projectNameOf('/home/r/Big review.corvane')).toBe('Big review');
    expect(projectNameOf('/home/r/Big.corvane/')).toBe('Big');
    expect(saveOutcomeText({ saved: 'Big-prisma-flow.png' })).toBe('Saved Big-prisma-flow.png.');
    expect(saveOutcomeText({ failed: 'Choose a folder that exists.' })).toBe('Choose a folder that exists.');
    expect(saveOutcomeText(null)).toBe('');
  });
});
