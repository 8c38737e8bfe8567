import { Fragment, type KeyboardEvent, type Ref } from 'react';
import type { ViewId } from '../constants';
import { CHART_FONT, CHART_INK, CHART_MUTED, CHART_WHITE } from './chartStyle';
import {
  BOX_LINE_CHARS,
  includedStudies,
  prismaBoxTexts,
  wrapBoxLine,
  type PrismaCounts,
  type PrismaReport,
} from './prisma';

export interface PrismaDiagramProps {
  computed: PrismaCounts;
  manual: PrismaReport;
  setView: (view: ViewId) => void;
  chartRef?: Ref<SVGSVGElement>;
  showOtherArm: boolean;
  // The element that lists the boxes and their counts in words.
  describedBy?: string;
}

const HEIGHT = 760;
const DASHED_BORDER = '#a9aaad';
const LINE_STEP = 14;
// Lines a reason may take in its box: room enough for a long one, never
// enough to reach the boxes below.
const REASON_LINES = 3;

// What the drawing says about where its figures come from. Dashes mark only
// what is still empty: a box the reviewer has filled is drawn solid like a
// computed one, so the legend names the computed boxes instead.
const PRISMA_LEGEND = [
  'Computed from the project records by Corvane Studio: records from databases, removed before screening, ' +
    'screened and excluded.',
  'Entered by the reviewer: every other figure. A dashed box is still empty.',
];

function Box({
  x,
  y,
  width,
  height = 58,
  lines,
  wrap,
  dashed = false,
  opens,
  name,
}: {
  x: number;
  y: number;
  width: number;
  height?: number;
  lines: string[];
  // Lines too long for the box wrap onto at most this many lines each, and
  // the box grows to hold them; without it a long line is drawn narrower.
  wrap?: number;
  dashed?: boolean;
  // The sheet behind the box, shown when the box is pressed.
  opens?: { sheet: string; show: () => void };
  name: string;
}) {
  const className = dashed ? 'prisma-box dashed' : 'prisma-box solid';
  // Each drawn line with the line of the box it belongs to.
  const drawn = lines.flatMap((line, of) => (wrap ? wrapBoxLine(line, wrap) : [line]).map((text) => ({ text, of })));
  const grownHeight = height + LINE_STEP * (drawn.length - lines.length);
  const press = opens
    ? {
        role: 'button',
        tabIndex: 0,
        // What the box shows, then what pressing it does.
        'aria-label': `${lines.join(' ')} — open the ${opens.sheet} sheet`,
        onClick: opens.show,
        onKeyDown: (event: KeyboardEvent<SVGGElement>) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          opens.show();
        },
        style: { cursor: 'pointer' },
      }
    : {};
  return (
    <g className={className} data-box={name} {...press}>
      <rect
        x={x}
        y={y}
        width={width}
        height={grownHeight}
        fill={CHART_WHITE}
        stroke={dashed ? DASHED_BORDER : CHART_INK}
        strokeWidth={1}
        strokeDasharray={dashed ? '3 2' : undefined}
      />
      {opens && (
        // Its focus ring, shown by the style sheet: a ring drawn in the
        // figure shows in every engine, where an outline round part of a
        // drawing does not, and hidden by its own attribute it never shows in
        // a saved figure.
        <rect
          className="focus-ring"
          x={x - 3}
          y={y - 3}
          width={width + 6}
          height={grownHeight + 6}
          fill="none"
          stroke={CHART_INK}
          strokeWidth={2}
          visibility="hidden"
        />
      )}
      {drawn.map(({ text, of }, i) => (
        <Fragment key={i}>
          {/* A space between two lines, never drawn, keeps the last word of
              one apart from the first of the next when the box is read as
              text (the words a voice command must match, for one). */}
          {i > 0 && ' '}
          <text
            x={x + 10}
            y={y + 18 + LINE_STEP * i}
            fontSize={10.5}
            fontWeight={of === 0 ? 600 : 400}
            fill={dashed && of > 0 ? CHART_MUTED : CHART_INK}
            {...(Array.from(text).length > BOX_LINE_CHARS
              ? { textLength: width - 20, lengthAdjust: 'spacingAndGlyphs' }
              : {})}
          >
            {text}
          </text>
        </Fragment>
      ))}
    </g>
  );
}

function Arrow({ x1, y1, x2, y2 }: { x1: number; y1: number; x2: number; y2: number }) {
  return <line x1={x1} y1={y1} x2={x2} y2={y2} stroke={CHART_INK} strokeWidth={1} markerEnd="url(#pa)" />;
}

function Rule({ x1, y1, x2, y2 }: { x1: number; y1: number; x2: number; y2: number }) {
  return <line x1={x1} y1={y1} x2={x2} y2={y2} stroke={CHART_INK} strokeWidth={1} />;
}

function Phase({ y, height, label }: { y: number; height: number; label: string }) {
  const mid = y + height / 2;
  return (
    <g className="prisma-phase">
      <rect x={10} y={y} width={22} height={height} fill="#f0eee9" />
      <text
        x={21}
        y={mid}
        transform={`rotate(-90 21 ${mid})`}
        textAnchor="middle"
        dominantBaseline="central"
        fontSize={10}
        fontWeight={600}
        fill={CHART_MUTED}
      >
        {label}
      </text>
    </g>
  );
}

// The flow diagram: solid boxes come from the project's records, dashed ones
// wait for figures the reviewer types.
export function PrismaDiagram({ computed, manual, setView, chartRef, showOtherArm, describedBy }: PrismaDiagramProps) {
  const width = showOtherArm ? 900 : 700;
  const included = includedStudies(manual);
  // The words of each box are the ones its text alternative reads out.
  const said = new Map(prismaBoxTexts(computed, manual, showOtherArm).map(({ box, lines }) => [box, lines]));
  const linesOf = (box: string) => said.get(box) ?? [];
  return (
    <svg
      ref={chartRef}
      xmlns="http://www.w3.org/2000/svg"
      width={width}
      height={HEIGHT}
      viewBox={`0 0 ${width} ${HEIGHT}`}
      // A group rather than one image: the boxes that open a sheet are
      // buttons inside it.
      role="group"
      aria-label="PRISMA 2020 flow diagram"
      aria-describedby={describedBy}
      fontFamily={CHART_FONT}
      className="chart-figure prisma-diagram"
    >
      <defs>
        <marker
          id="pa"
          viewBox="0 0 10 10"
          refX={9}
          refY={5}
          markerWidth={6}
          markerHeight={6}
          orient="auto-start-reverse"
        >
          <path d="M 0 0 L 10 5 L 0 10 z" fill={CHART_INK} />
        </marker>
      </defs>
      <rect x={0} y={0} width={width} height={HEIGHT} fill={CHART_WHITE} />

      <Phase y={30} height={150} label="Identification" />
      <Phase y={200} height={300} label="Screening" />
      <Phase y={630} height={90} label="Included" />

      <Box
        name="identified"
        x={44}
        y={30}
        width={250}
        height={72}
        lines={linesOf('identified')}
        opens={{ sheet: 'Papers', show: () => setView('dataset') }}
      />
      <Box
        name="removed"
        x={354}
        y={30}
        width={230}
        height={72}
        lines={linesOf('removed')}
        opens={{ sheet: 'Papers', show: () => setView('dataset') }}
      />
      <Box
        name="screened"
        x={44}
        y={200}
        width={250}
        lines={linesOf('screened')}
        opens={{ sheet: 'Journals', show: () => setView('journals') }}
      />
      <Box
        name="excluded"
        x={354}
        y={200}
        width={230}
        lines={linesOf('excluded')}
        opens={{ sheet: 'Journals', show: () => setView('journals') }}
      />
      <Box
        name="sought"
        x={44}
        y={300}
        width={250}
        lines={linesOf('sought')}
        dashed={manual.sought === ''}
      />
      <Box
        name="not-retrieved"
        x={354}
        y={300}
        width={230}
        lines={linesOf('not-retrieved')}
        dashed={manual.notRetrieved === ''}
      />
      <Box
        name="assessed"
        x={44}
        y={400}
        width={250}
        lines={linesOf('assessed')}
        dashed={manual.assessed === ''}
      />
      <Box
        name="reports-excluded"
        x={354}
        y={400}
        width={230}
        height={86}
        lines={linesOf('reports-excluded')}
        wrap={REASON_LINES}
        dashed={manual.assessed === ''}
      />
      <Box
        name="included"
        x={44}
        y={630}
        width={250}
        height={72}
        lines={linesOf('included')}
        dashed={included === null}
        opens={{ sheet: 'Summary', show: () => setView('summary') }}
      />

      <Arrow x1={294} y1={66} x2={354} y2={66} />
      <Arrow x1={294} y1={229} x2={354} y2={229} />
      <Arrow x1={294} y1={329} x2={354} y2={329} />
      <Arrow x1={294} y1={429} x2={354} y2={429} />
      <Arrow x1={169} y1={102} x2={169} y2={195} />
      <Arrow x1={169} y1={258} x2={169} y2={295} />
      <Arrow x1={169} y1={358} x2={169} y2={395} />
      <Arrow x1={169} y1={458} x2={169} y2={625} />

      {showOtherArm && (
        <>
          <Box
            name="other-identified"
            x={624}
            y={30}
            width={210}
            height={72}
            lines={linesOf('other-identified')}
            dashed={manual.websites === '' && manual.citationSearch === ''}
          />
          <Box
            name="other-assessed"
            x={624}
            y={400}
            width={210}
            lines={linesOf('other-assessed')}
            dashed={manual.otherAssessed === ''}
          />
          <Arrow x1={729} y1={102} x2={729} y2={395} />
          <Rule x1={729} y1={458} x2={729} y2={666} />
          <Rule x1={624} y1={666} x2={729} y2={666} />
          <Arrow x1={624} y1={666} x2={302} y2={666} />
        </>
      )}

      <text className="prisma-legend" fontSize={9.5} fill={CHART_MUTED}>
        {PRISMA_LEGEND.map((line, i) => (
          <tspan key={i} x={44} y={736 + 13 * i}>
            {line}
          </tspan>
        ))}
      </text>
    </svg>
  );
}
