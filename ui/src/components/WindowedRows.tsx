// Long lists draw only the rows near the visible part of their scroller; the
// rows above and below are stood in for by empty space of their height, so
// every row can still be scrolled to. Rows may be of any height: each drawn
// row is measured, the others are estimated until they have been drawn.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type RefObject,
} from 'react';
import {
  defaultRangeExtractor,
  useVirtualizer,
  useWindowVirtualizer,
  type Range,
  type Virtualizer,
} from '@tanstack/react-virtual';

export interface DrawnRow {
  index: number;
  // Height of the rows right above this one that are not drawn.
  gapBefore: number;
}

export interface RowWindow {
  // The rows to draw, in order.
  rows: DrawnRow[];
  // Height of the rows below the last drawn one.
  after: number;
  // The ref of every drawn row's element, which carries data-index={index}.
  measure: (element: Element | null) => void;
  // For the element holding the rows, when they hold controls (see `reachable`).
  onFocus: (event: FocusEvent<HTMLElement>) => void;
}

// Rows drawn beyond each edge of the scroller, so a fast wheel or a Tab to the
// next control lands on rows that are already there.
const OVERSCAN = 12;

function windowOf(
  virtualizer: Virtualizer<Window, Element> | Virtualizer<HTMLElement, Element>,
  gap: number,
  onFocus: RowWindow['onFocus'],
): RowWindow {
  const items = virtualizer.getVirtualItems();
  const measure = virtualizer.measureElement;
  if (items.length === 0) return { rows: [], after: 0, measure, onFocus };
  const margin = virtualizer.options.scrollMargin;
  const rows = items.map((item, i) => ({
    index: item.index,
    gapBefore: Math.max(0, i === 0 ? item.start - margin : item.start - items[i - 1].end - gap),
  }));
  const last = items[items.length - 1];
  return { rows, after: Math.max(0, virtualizer.getTotalSize() - (last.end - margin)), measure, onFocus };
}

// Rows that hold controls are reached by Tab in order, and the browser then
// scrolls them into view. The first and the last row are always drawn, so Tab
// from above the list lands on the first and Shift+Tab from below it on the
// last; the row holding the focus is drawn with its two neighbours even when
// scrolled out of view, so the next Tab goes on from it.
function useRowsToDraw(count: number, reachable: boolean) {
  const [focused, setFocused] = useState<number | null>(null);
  const extract = useCallback(
    (range: Range) => {
      if (!reachable || count === 0) return defaultRangeExtractor(range);
      const drawn = new Set(defaultRangeExtractor(range));
      drawn.add(0);
      drawn.add(count - 1);
      if (focused !== null) {
        for (const index of [focused - 1, focused, focused + 1]) if (index >= 0 && index < count) drawn.add(index);
      }
      return [...drawn].sort((a, b) => a - b);
    },
    [count, reachable, focused],
  );
  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const row = (event.target as Element).closest('[data-index]');
    if (row && event.currentTarget.contains(row)) setFocused(Number(row.getAttribute('data-index')));
  }, []);
  return { extract, onFocus };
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
  // The rows hold controls that Tab moves through.
  reachable?: boolean;
}

// Rows of a list that scrolls with the page.
export function usePageRows({ count, estimate, list, gap = 0, reachable = false }: RowWindowOptions): RowWindow {
  const scrollMargin = useListStart(list, null);
  const { extract, onFocus } = useRowsToDraw(count, reachable);
  const virtualizer = useWindowVirtualizer({
    count,
    estimateSize: estimate,
    overscan: OVERSCAN,
    gap,
    scrollMargin,
    rangeExtractor: extract,
    initialRect: { width: window.innerWidth, height: window.innerHeight },
  });
  return windowOf(virtualizer, gap, onFocus);
}

// Rows of a list that scrolls inside its own box.
export function useBoxRows({
  count,
  estimate,
  list,
  gap = 0,
  reachable = false,
  box,
}: RowWindowOptions & { box: RefObject<HTMLElement | null> }): RowWindow {
  const scrollMargin = useListStart(list, box);
  const { extract, onFocus } = useRowsToDraw(count, reachable);
  const virtualizer = useVirtualizer({
    count,
    estimateSize: estimate,
    getScrollElement: () => box.current,
    overscan: OVERSCAN,
    gap,
    scrollMargin,
    rangeExtractor: extract,
  });
  return windowOf(virtualizer, gap, onFocus);
}

// A box whose rows hold nothing to focus is itself the Tab stop, and these
// keys scroll it while it has the focus: the arrows by a line, Page Up and
// Down (and Space) by a box less a line of overlap, Home and End to its ends.
// Handled here because not every engine scrolls a focused box by itself
// rather than the page round it.
const LINE = 40;

export function scrollBoxByKeys(event: KeyboardEvent<HTMLElement>) {
  const box = event.currentTarget;
  if (event.target !== box || event.altKey || event.ctrlKey || event.metaKey) return;
  const page = Math.max(LINE, box.clientHeight - 2 * LINE);
  const by: Record<string, number> = {
    ArrowDown: LINE,
    ArrowUp: -LINE,
    PageDown: page,
    PageUp: -page,
    ' ': event.shiftKey ? -page : page,
  };
  let top: number;
  if (event.key === 'Home') top = 0;
  else if (event.key === 'End') top = box.scrollHeight;
  else if (event.key in by) top = box.scrollTop + by[event.key];
  else return;
  event.preventDefault();
  box.scrollTo({ top });
}

// Windowed tables stripe each row by its place in the whole list, not by its
// place among the rows drawn.
export function stripe(index: number, className?: string): string | undefined {
  const striped = index % 2 === 1 ? 'stripe' : '';
  return [className, striped].filter((name) => name).join(' ') || undefined;
}

// What a windowed table tells assistive technology: how many rows it has in
// all, its header row counted, and where each drawn row stands among them.
export const HEADER_ROW_INDEX = 1;
export const tableRowCount = (count: number) => count + 1;
export const rowIndexOf = (index: number) => index + 2;

// Stands in, inside a table body, for rows that are not drawn.
export function GapRow({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr className="row-gap" aria-hidden="true">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}
