// The arithmetic of the two charts, kept apart from their drawing so that the
// positions can be checked without a page.

export type LineSeries = [year: string, count: number][];
export type BarSeries = [label: string, value: number][];

export const ANNUAL_WIDTH = 640;
export const ANNUAL_HEIGHT = 260;
const MARGIN = { top: 16, right: 16, bottom: 34, left: 46 };
export const PLOT_LEFT = MARGIN.left;
export const PLOT_RIGHT = ANNUAL_WIDTH - MARGIN.right;
export const PLOT_WIDTH = ANNUAL_WIDTH - MARGIN.left - MARGIN.right;
export const PLOT_HEIGHT = ANNUAL_HEIGHT - MARGIN.top - MARGIN.bottom;
export const PLOT_BOTTOM = MARGIN.top + PLOT_HEIGHT;

// Halves go up, also for the tick values.
export function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export interface AnnualGeometry {
  points: { x: number; y: number; year: string; count: number }[];
  ticks: { value: number; y: number }[];
  labels: { x: number; year: string }[];
}

// Beyond this many years a zero point stands only at each end of a gap: the
// line is the same, and a point per year would no longer be told apart.
const YEARS_DRAWN_EACH = 1000;

// Years sit on the axis by their value, so a gap of years reads as one. A year
// inside the span without papers is a point at zero.
export function annualGeometry(data: LineSeries): AnnualGeometry {
  const counted = new Map<number, number>();
  for (const [year, count] of data) {
    const value = Number(year);
    if (Number.isInteger(value)) counted.set(value, (counted.get(value) ?? 0) + count);
  }
  const years = [...counted.keys()].sort((a, b) => a - b);
  const first = years[0] ?? 0;
  const last = years[years.length - 1] ?? 0;
  const span = last - first;
  const max = [...counted.values()].reduce((a, b) => Math.max(a, b), 1);
  const x = (year: number) => (span > 0 ? PLOT_LEFT + ((year - first) * PLOT_WIDTH) / span : PLOT_LEFT);
  const y = (v: number) => MARGIN.top + PLOT_HEIGHT - (v / max) * PLOT_HEIGHT;
  const ticks = [0, 0.25, 0.5, 0.75, 1].map((share) => {
    const value = roundHalfUp(max * share);
    return { value, y: y(value) };
  });

  const points: AnnualGeometry['points'] = [];
  const point = (year: number, count: number) => points.push({ x: x(year), y: y(count), year: String(year), count });
  years.forEach((year, i) => {
    const next = years[i + 1];
    point(year, counted.get(year)!);
    if (next === undefined || next - year < 2) return;
    if (span <= YEARS_DRAWN_EACH) {
      for (let gap = year + 1; gap < next; gap += 1) point(gap, 0);
    } else {
      point(year + 1, 0);
      if (next - 1 > year + 1) point(next - 1, 0);
    }
  });

  // Every step-th year of the span from the first, and always the last.
  const labels: AnnualGeometry['labels'] = [];
  if (years.length > 0) {
    const step = Math.max(1, Math.ceil((span + 1) / 12));
    for (let year = first; year < last; year += step) labels.push({ x: x(year), year: String(year) });
    labels.push({ x: x(last), year: String(last) });
  }
  return { points, ticks, labels };
}

export const DISTRIBUTION_WIDTH = 760;

export function distributionHeight(rows: number): number {
  return Math.max(60, 26 * rows + 24);
}

export function trackLength(labelWidth: number): number {
  return DISTRIBUTION_WIDTH - labelWidth - 78;
}

// The label column holds about 6.2 units per character of 12-unit type.
export function cutLabel(label: string, labelWidth: number): string {
  const limit = Math.floor((labelWidth - 14) / 6.2);
  const chars = Array.from(label);
  if (chars.length <= limit) return label;
  return chars.slice(0, Math.max(0, limit - 1)).join('') + '…';
}

export function barLength(value: number, max: number, track: number): number {
  return Math.max(2, (value / Math.max(1, max)) * track);
}
