import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { AnnualProductionChart } from './AnnualProductionChart';
import { DistributionChart } from './DistributionChart';
import { PrismaDiagram } from './PrismaDiagram';
import { emptyReport, prismaBoxTexts, type PrismaReport } from './prisma';

function parse(markup: string): SVGSVGElement {
  return new DOMParser().parseFromString(markup, 'image/svg+xml').documentElement as unknown as SVGSVGElement;
}

describe('chart drawings', () => {
  it('an empty yearly series draws only the grid and its tick labels', () => {
    const svg = parse(renderToStaticMarkup(<AnnualProductionChart data={[]} />));
    expect(svg.getAttribute('width')).toBe('640');
    expect(svg.getAttribute('viewBox')).toBe('0 0 640 260');
    expect(svg.querySelectorAll('.chart-tick')).toHaveLength(5);
    expect(Array.from(svg.querySelectorAll('.chart-tick text')).map((t) => t.textContent)).toEqual([
      '0',
      '0',
      '1',
      '1',
      '1',
    ]);
    expect(svg.querySelector('polyline')).toBeNull();
    expect(svg.querySelector('circle')).toBeNull();
  });

  it('one year has an area of no width and its label at the left edge', () => {
    const svg = parse(renderToStaticMarkup(<AnnualProductionChart data={[['2020', 4]]} />));
    expect(svg.querySelector('.chart-area')!.getAttribute('points')).toBe('46,226 46,16 46,226');
    const label = svg.querySelector('.chart-year')!;
    expect(label.getAttribute('x')).toBe('46');
    expect(label.textContent).toBe('2020');
  });

  it('bars carry the full label as tooltip, a cut label, grouped values and the accent colour', () => {
    const long = 'A journal title that runs well past the forty-nine characters';
    const svg = parse(
      renderToStaticMarkup(
        <DistributionChart
          data={[
            [long, 1234],
            ['Not listed', 0],
          ]}
          title="Papers by journal"
          accent={(label) => label !== 'Not listed'}
        />,
      ),
    );
    expect(svg.getAttribute('height')).toBe('76');
    expect(svg.getAttribute('aria-label')).toBe('Papers by journal');
    const rows = svg.querySelectorAll('.chart-bar-row');
    expect(rows[0].querySelector('title')!.textContent).toBe(long);
    expect(rows[0].querySelectorAll('text')[0].textContent).toBe(Array.from(long).slice(0, 48).join('') + '…');
    expect(rows[0].querySelectorAll('text')[1].textContent).toBe('1,234');
    expect(rows[0].querySelector('.chart-bar')!.getAttribute('fill')).toBe('#1f6f4a');
    expect(rows[1].querySelector('.chart-bar')!.getAttribute('fill')).toBe('#14161a');
    expect(rows[1].querySelector('.chart-bar')!.getAttribute('width')).toBe('2');
  });
});

describe('PRISMA diagram', () => {
  const counts = { databases: 1362, duplicates: 150, otherRemoved: 12, screened: 1200, autoExcluded: 0 };
  const draw = (manual: PrismaReport, showOtherArm = false) =>
    parse(
      renderToStaticMarkup(
        <PrismaDiagram computed={counts} manual={manual} setView={() => {}} showOtherArm={showOtherArm} />,
      ),
    );
  const box = (svg: SVGSVGElement, name: string) => svg.querySelector(`[data-box="${name}"]`)!;
  const lines = (svg: SVGSVGElement, name: string) =>
    Array.from(box(svg, name).querySelectorAll('text')).map((t) => t.textContent);

  it('without typed figures: dashes, dashed boxes and the fallback reasons', () => {
    const svg = draw(emptyReport());
    expect(svg.getAttribute('width')).toBe('700');
    expect(lines(svg, 'identified')).toEqual(['Records identified from:', 'Databases (n = 1,362)', 'Registers (n = —)']);
    expect(lines(svg, 'reports-excluded')).toEqual([
      'Reports excluded:',
      'Reason 1 (n = —)',
      'Reason 2 (n = —)',
      'Reason 3 (n = —)',
    ]);
    for (const name of ['sought', 'not-retrieved', 'assessed', 'reports-excluded', 'included']) {
      expect(box(svg, name).getAttribute('class'), name).toBe('prisma-box dashed');
    }
    expect(box(svg, 'screened').getAttribute('class')).toBe('prisma-box solid');
    expect(lines(svg, 'excluded')[1]).toBe('Journal quality (n = 0)');
    expect(svg.querySelector('[data-box="other-identified"]')).toBeNull();
  });

  it('derives the studies included; a long reason wraps with its count and its box grows', () => {
    const report = {
      ...emptyReport(),
      assessed: '204',
      excluded1: '24',
      excluded2: '18',
      excluded3: '9',
      reason1: 'A reason that is much too long to fit inside its box',
    };
    const svg = draw(report, true);
    expect(svg.getAttribute('width')).toBe('900');
    expect(lines(svg, 'included')[1]).toBe('n = 153');
    expect(box(svg, 'included').getAttribute('class')).toBe('prisma-box solid');
    expect(lines(svg, 'reports-excluded')).toEqual([
      'Reports excluded:',
      'A reason that is much too long to fit inside',
      'its box (n = 24)',
      'Reason 2 (n = 18)',
      'Reason 3 (n = 9)',
    ]);
    expect(box(svg, 'reports-excluded').querySelector('rect')!.getAttribute('height')).toBe(String(86 + 14));
    expect(box(svg, 'other-identified').getAttribute('class')).toBe('prisma-box dashed');
    expect(svg.querySelectorAll('line[marker-end]')).toHaveLength(10);
  });

  it('a figure too long for its box is drawn narrower, never cut', () => {
    const svg = draw({ ...emptyReport(), reportsIncluded: '123456789012345' });
    const line = box(svg, 'included').querySelectorAll('text')[2];
    expect(line.textContent).toBe('Reports of included studies (n = 123,456,789,012,345)');
    expect(line.getAttribute('textLength')).toBe('230');
    expect(line.getAttribute('lengthAdjust')).toBe('spacingAndGlyphs');
  });

  // Every box the reviewer fills is drawn solid, as the computed ones are:
  // the legend must not tell them apart by their border.
  it('the legend names the computed boxes, whatever the reviewer has filled', () => {
    const filled = Object.fromEntries(Object.keys(emptyReport()).map((key) => [key, '5'])) as PrismaReport;
    const svg = draw(filled, true);
    expect(svg.querySelectorAll('.prisma-box.dashed')).toHaveLength(0);
    const legend = Array.from(svg.querySelectorAll('.prisma-legend tspan'), (t) => t.textContent);
    expect(legend.join(' ')).not.toMatch(/solid/i);
    expect(legend).toEqual([
      'Computed from the project records by Corvane Studio: records from databases, removed before screening, ' +
        'screened and excluded.',
      'Entered by the reviewer: every other figure. A dashed box is still empty.',
    ]);
  });

  it('a figure of a single space draws a solid box with no value', () => {
    const svg = draw({ ...emptyReport(), assessed: ' ', excluded1: '24' });
    expect(box(svg, 'assessed').getAttribute('class')).toBe('prisma-box solid');
    expect(lines(svg, 'assessed')[1]).toBe('n = —');
    expect(box(svg, 'included').getAttribute('class')).toBe('prisma-box dashed');
    expect(lines(svg, 'included')[1]).toBe('n = —');
  });

  // The words a screen reader gets must be what the boxes say, uncut, for
  // every box drawn and no other.
  it.each([
    ['nothing typed, one arm', emptyReport(), false],
    [
      'figures typed, both arms',
      {
        ...emptyReport(),
        registers: '3',
        websites: '1200',
        assessed: '204',
        excluded1: '24',
        reason1: 'A reason that is much too long to fit inside its box',
        reportsIncluded: '150',
      },
      true,
    ],
  ])('the text alternative lists every box with its counts: %s', (_, report, otherArm) => {
    const svg = draw(report, otherArm);
    const texts = prismaBoxTexts(counts, report, otherArm);
    const drawn = Array.from(svg.querySelectorAll('[data-box]')).map((g) => g.getAttribute('data-box'));
    expect(texts.map((t) => t.box).sort()).toEqual(drawn.sort());
    for (const { box: name, lines: said } of texts) expect(lines(svg, name).join(' '), name).toBe(said.join(' '));
  });

  it('the text alternative gives the counts in full', () => {
    const report = { ...emptyReport(), assessed: '204', excluded1: '24', reason1: 'Not empirical' };
    expect(prismaBoxTexts(counts, report, false).map((t) => t.lines.join(' '))).toEqual([
      'Records identified from: Databases (n = 1,362) Registers (n = —)',
      'Records removed before screening: Duplicates (n = 150) Other reasons (n = 12)',
      'Records screened n = 1,200',
      'Records excluded Journal quality (n = 0)',
      'Reports sought for retrieval n = —',
      'Reports not retrieved n = —',
      'Reports assessed for eligibility n = 204',
      'Reports excluded: Not empirical (n = 24) Reason 2 (n = —) Reason 3 (n = —)',
      'Studies included in review n = 180 Reports of included studies (n = —)',
    ]);
  });
});
