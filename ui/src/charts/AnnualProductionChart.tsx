import type { Ref } from 'react';
import { CHART_FONT, CHART_INK, CHART_LINE, CHART_MUTED, CHART_WHITE } from './chartStyle';
import {
  ANNUAL_HEIGHT,
  ANNUAL_WIDTH,
  PLOT_BOTTOM,
  PLOT_LEFT,
  PLOT_RIGHT,
  annualGeometry,
  type LineSeries,
} from './geometry';

export interface AnnualProductionChartProps {
  data: LineSeries;
  chartRef?: Ref<SVGSVGElement>;
}

// Documents per year as a line over a light area, oldest year on the left,
// each year at its place on the axis.
export function AnnualProductionChart({ data, chartRef }: AnnualProductionChartProps) {
  const { points, ticks, labels } = annualGeometry(data);
  const last = points[points.length - 1];
  return (
    <svg
      ref={chartRef}
      xmlns="http://www.w3.org/2000/svg"
      width={ANNUAL_WIDTH}
      height={ANNUAL_HEIGHT}
      viewBox={`0 0 ${ANNUAL_WIDTH} ${ANNUAL_HEIGHT}`}
      role="img"
      aria-label="Documents published per year"
      fontFamily={CHART_FONT}
      className="chart-figure"
    >
      <rect x={0} y={0} width={ANNUAL_WIDTH} height={ANNUAL_HEIGHT} fill={CHART_WHITE} />
      {ticks.map((tick, i) => (
        <g key={`tick-${i}`} className="chart-tick">
          <line x1={PLOT_LEFT} x2={PLOT_RIGHT} y1={tick.y} y2={tick.y} stroke={CHART_LINE} strokeWidth={1} />
          <text x={38} y={tick.y + 4} textAnchor="end" fontSize={11} fill={CHART_MUTED}>
            {String(tick.value)}
          </text>
        </g>
      ))}
      {last && (
        <>
          <polygon
            className="chart-area"
            points={[`${PLOT_LEFT},${PLOT_BOTTOM}`, ...points.map((p) => `${p.x},${p.y}`), `${last.x},${PLOT_BOTTOM}`].join(' ')}
            fill={CHART_INK}
            fillOpacity={0.07}
          />
          <polyline
            className="chart-line"
            points={points.map((p) => `${p.x},${p.y}`).join(' ')}
            fill="none"
            stroke={CHART_INK}
            strokeWidth={2}
          />
          {points.map((p, i) => (
            <circle key={`dot-${i}`} className="chart-dot" cx={p.x} cy={p.y} r={2.5} fill={CHART_INK} />
          ))}
          {labels.map((label) => (
            <text
              key={`year-${label.year}`}
              className="chart-year"
              x={label.x}
              y={248}
              textAnchor="middle"
              fontSize={11}
              fill={CHART_MUTED}
            >
              {label.year}
            </text>
          ))}
        </>
      )}
    </svg>
  );
}
