// A small summary that tests of the sheet's tables and of the pack share.
import type { ProjectSummary } from '../types';

export function sampleSummary(change: Partial<ProjectSummary> = {}): ProjectSummary {
  return {
    documents: 3,
    yearMin: 2019,
    yearMax: 2021,
    sources: 2,
    authors: 1234,
    totalCitations: 1234,
    averageCitations: 3.14159,
    citedShare: 45.25,
    annualGrowth: -0.04,
    documentsPerYear: { '2021': 1, '2019': 1, '-5': 1 },
    topJournals: [
      { journal: 'Journal, with "comma"', papers: 2, citations: 1000, abdc: 'A', abs: null, quartile: 'Q1', verified: true },
    ],
    topPapers: [{ title: 'Line\nfeed', authors: '', year: null, journal: 'Carriage\rreturn', citations: 7 }],
    topAuthors: [{ author: 'Doe J.', papers: 2, citations: 1234 }],
    abdcDistribution: [
      ['A', 1],
      ['Not listed', 2],
    ],
    ...change,
  };
}
