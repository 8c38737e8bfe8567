import type { Ref } from 'react';
import { formatCount } from '../format';
import { CHART_FONT, CHART_GREEN, CHART_INK, CHART_LINE, CHART_MUTED, CHART_WHITE } from './chartStyle';
import { DISTRIBUTION_WIDTH, barLength, cutLabel, distributionHeight, trackLength, type BarSeries } from './geometry';

export interface DistributionChartProps {
  data: BarSeries;
  // The figure's name for a screen reader: its caption.
  title: string;
  chartRef?: Ref<SVGSVGElement>;
  // Bars whose label passes this test are drawn green.
  accent?: (label: string) => boolean;
  labelWidth?: number;
}

// Horizontal bars of labelled counts, one row each, in the order given.
export function DistributionChart({ data, title, chartRef, accent, labelWidth = 320 }: DistributionChartProps) {
  const height = distributionHeight(data.length);
  const track = trackLength(labelWidth);
  const max = Math.max(1, ...data.map(([, value]) => value));
  return (
    <svg
      ref={chartRef}
      xmlns="http://www.w3.org/2000/svg"
      width={DISTRIBUTION_WIDTH}
      height={height}
      viewBox={`0 0 ${DISTRIBUTION_WIDTH} ${height}`}
      role="img"
      aria-label={title}
      fontFamily={CHART_FONT}
      className="chart-figure"
    >
      <rect x={0} y={0} width={DISTRIBUTION_WIDTH} height={height} fill={CHART_WHITE} />
      {data.map(([label, value], i) => {
        const top = 12 + 26 * i;
        return (
          <g key={i} className="chart-bar-row">
            <title>{label}</title>
            <text x={6} y={top + 14} fontSize={12} fill={CHART_INK}>
              {cutLabel(label, labelWidth)}
            </text>
            <rect
              className="chart-track"
              x={labelWidth}
              y={top + 4}
              width={track}
              height={14}
              rx={3}
              fill={CHART_LINE}
              fillOpacity={0.55}
            />
            <rect
              className="chart-bar"
              x={labelWidth}
              y={top + 4}
              width={barLength(value, max, track)}
              height={14}
              rx={3}
              fill={accent?.(label) ? CHART_GREEN : CHART_INK}
            />
            <text x={labelWidth + track + 10} y={top + 15} fontSize={11.5} fill={CHART_MUTED}>
              {formatCount(value)}
            </text>
          </g>
        );
      })}
    </svg>
  );
}
