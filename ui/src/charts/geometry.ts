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
  labelIndexes: number[];
}

export function annualGeometry(data: LineSeries): AnnualGeometry {
  const n = data.length;
  const max = Math.max(1, ...data.map(([, count]) => count));
  const x = (i: number) => (n > 1 ? PLOT_LEFT + (i * PLOT_WIDTH) / (n - 1) : PLOT_LEFT);
  const y = (v: number) => MARGIN.top + PLOT_HEIGHT - (v / max) * PLOT_HEIGHT;
  const ticks = [0, 0.25, 0.5, 0.75, 1].map((share) => {
    const value = roundHalfUp(max * share);
    return { value, y: y(value) };
  });
  const step = Math.max(1, Math.ceil(n / 12));
  const labelIndexes: number[] = [];
  for (let i = 0; i < n; i += 1) {
    if (i % step === 0 || i === n - 1) labelIndexes.push(i);
  }
  return {
    points: data.map(([year, count], i) => ({ x: x(i), y: y(count), year, count })),
    ticks,
    labelIndexes,
  };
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
