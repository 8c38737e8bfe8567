// Long lists draw only the rows near the visible part of their scroller; the
// rows above and below are stood in for by empty space of their height, so
// every row can still be scrolled to. Rows may be of any height: each drawn
// row is measured, the others are estimated until they have been drawn.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import {
  defaultRangeExtractor,
  useVirtualizer,
  useWindowVirtualizer,
  type Range,
  type Virtualizer,
} from '@tanstack/react-virtual';

export interface RowWindow {
  // The indexes of the rows to draw, in order.
  indexes: number[];
  // Heights of the rows above and below them that are not drawn.
  before: number;
  after: number;
  // The ref of every drawn row's element, which carries data-index={index}.
  measure: (element: Element | null) => void;
}

// Rows drawn beyond each edge of the scroller, so a fast wheel or a Tab to the
// next control lands on rows that are already there.
const OVERSCAN = 12;

// Striped tables colour every second child of their body. With a gap row as
// the first child, a window that starts on an odd row keeps each row's stripe.
function oddStart(range: Range): number[] {
  const indexes = defaultRangeExtractor(range);
  if (indexes.length > 0 && indexes[0] > 0 && indexes[0] % 2 === 0) indexes.unshift(indexes[0] - 1);
  return indexes;
}

function windowOf(virtualizer: Virtualizer<Window, Element> | Virtualizer<HTMLElement, Element>): RowWindow {
  const items = virtualizer.getVirtualItems();
  const measure = virtualizer.measureElement;
  if (items.length === 0) return { indexes: [], before: 0, after: 0, measure };
  const margin = virtualizer.options.scrollMargin;
  const last = items[items.length - 1];
  return {
    indexes: items.map((item) => item.index),
    before: Math.max(0, items[0].start - margin),
    after: Math.max(0, virtualizer.getTotalSize() - (last.end - margin)),
    measure,
  };
}

// Where the list starts within its scroller (the page when `box` is null),
// followed as whatever lies above it grows or shrinks. The list may appear
// after its component (a table drawn once its page arrives), so this looks
// again at every drawing.
function useListStart(list: RefObject<HTMLElement | null>, box: RefObject<HTMLElement | null> | null): number {
  const [start, setStart] = useState(0);
  const watched = useRef<{ target: Element | null; observer: ResizeObserver | null }>({ target: null, observer: null });
  useLayoutEffect(() => {
    const follow = () => {
      const element = list.current;
      if (!element) return;
      const top = element.getBoundingClientRect().top;
      const scroller = box?.current;
      const next = scroller ? top - scroller.getBoundingClientRect().top + scroller.scrollTop : top + window.scrollY;
      setStart((current) => (Math.abs(current - next) < 1 ? current : next));
    };
    follow();
    const target = box ? box.current : document.body;
    if (watched.current.target !== target) {
      watched.current.observer?.disconnect();
      const observer = target ? new ResizeObserver(follow) : null;
      if (target) observer?.observe(target);
      watched.current = { target, observer };
    }
  });
  useEffect(() => () => watched.current.observer?.disconnect(), []);
  return start;
}

export interface RowWindowOptions {
  count: number;
  // A likely height of row `index` before it is drawn.
  estimate: (index: number) => number;
  // The element at whose top the first row starts (a table body, a list).
  list: RefObject<HTMLElement | null>;
  // Space between two rows that the measured heights do not include.
  gap?: number;
}

// Rows of a list that scrolls with the page.
export function usePageRows({ count, estimate, list, gap = 0 }: RowWindowOptions): RowWindow {
  const scrollMargin = useListStart(list, null);
  const virtualizer = useWindowVirtualizer({
    count,
    estimateSize: estimate,
    overscan: OVERSCAN,
    gap,
    scrollMargin,
    rangeExtractor: oddStart,
    initialRect: { width: window.innerWidth, height: window.innerHeight },
  });
  return windowOf(virtualizer);
}

// Rows of a list that scrolls inside its own box.
export function useBoxRows({ count, estimate, list, gap = 0, box }: RowWindowOptions & { box: RefObject<HTMLElement | null> }): RowWindow {
  const scrollMargin = useListStart(list, box);
  const virtualizer = useVirtualizer({
    count,
    estimateSize: estimate,
    getScrollElement: () => box.current,
    overscan: OVERSCAN,
    gap,
    scrollMargin,
    rangeExtractor: oddStart,
  });
  return windowOf(virtualizer);
}

// Stands in, inside a table body, for rows that are not drawn.
export function GapRow({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr className="row-gap" aria-hidden="true">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}
