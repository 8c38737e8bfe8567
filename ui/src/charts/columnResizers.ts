const MIN_WIDTH = 56;

// Adds a drag handle to every header cell of every data table now in the
// document and answers a function that takes those handles away again.
// Widths already given to cells stay when the handles go.
export function attachColumnResizers(root: ParentNode = document): () => void {
  const removers: (() => void)[] = [];
  const cells = root.querySelectorAll<HTMLTableCellElement>('.data-table thead th');
  cells.forEach((cell) => {
    if (cell.querySelector(':scope > .col-resizer')) return;
    const handle = document.createElement('span');
    handle.className = 'col-resizer';
    handle.setAttribute('aria-hidden', 'true');

    let stopTracking: (() => void) | null = null;
    const onDown = (event: MouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const startX = event.clientX;
      const startWidth = cell.getBoundingClientRect().width;
      const body = document.body;
      const previousCursor = body.style.cursor;
      const previousSelect = body.style.userSelect;
      body.style.cursor = 'col-resize';
      body.style.userSelect = 'none';
      handle.classList.add('dragging');
      const onMove = (move: MouseEvent) => {
        cell.style.width = `${Math.max(MIN_WIDTH, startWidth + move.clientX - startX)}px`;
      };
      const onUp = () => stopTracking?.();
      stopTracking = () => {
        document.removeEventListener('mousemove', onMove);
        document.removeEventListener('mouseup', onUp);
        body.style.cursor = previousCursor;
        body.style.userSelect = previousSelect;
        handle.classList.remove('dragging');
        stopTracking = null;
      };
      document.addEventListener('mousemove', onMove);
      document.addEventListener('mouseup', onUp);
    };
    const onClick = (event: MouseEvent) => event.stopPropagation();
    handle.addEventListener('mousedown', onDown);
    handle.addEventListener('click', onClick);
    cell.appendChild(handle);
    removers.push(() => {
      stopTracking?.();
      handle.removeEventListener('mousedown', onDown);
      handle.removeEventListener('click', onClick);
      handle.remove();
    });
  });
  return () => removers.forEach((remove) => remove());
}
