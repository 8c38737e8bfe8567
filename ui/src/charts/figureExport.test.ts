import { afterEach, describe, expect, it } from 'vitest';
import { attachColumnResizers } from './columnResizers';
import { dataUrlBytes } from './figureExport';

describe('figure bytes', () => {
  it('decodes the Base64 part of a data URL', () => {
    expect(dataUrlBytes('data:image/png;base64,iVBORw0KGgo=')).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    expect(dataUrlBytes('data:image/png;base64,')).toEqual([]);
  });
});

describe('column resizers', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  function table() {
    document.body.innerHTML =
      '<table class="data-table"><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>' +
      '<table class="other"><thead><tr><th>C</th></tr></thead></table>';
    return document.querySelectorAll('th');
  }

  it('adds one hidden handle per data-table header cell and removes them again', () => {
    const cells = table();
    const remove = attachColumnResizers();
    expect(document.querySelectorAll('.col-resizer')).toHaveLength(2);
    expect(cells[0].lastElementChild!.getAttribute('aria-hidden')).toBe('true');
    expect(cells[2].querySelector('.col-resizer')).toBeNull();
    attachColumnResizers();
    expect(document.querySelectorAll('.col-resizer')).toHaveLength(2);
    remove();
    expect(document.querySelectorAll('.col-resizer')).toHaveLength(0);
  });

  it('drags a width that never goes below 56 pixels and keeps it after removal', () => {
    const cells = table();
    const remove = attachColumnResizers();
    const handle = cells[0].querySelector('.col-resizer')!;
    handle.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: 100 }));
    expect(document.body.style.cursor).toBe('col-resize');
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 120 }));
    expect(cells[0].style.width).toBe('56px');
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 400 }));
    expect(cells[0].style.width).toBe('300px');
    document.dispatchEvent(new MouseEvent('mouseup', { clientX: 400 }));
    expect(document.body.style.cursor).toBe('');
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 500 }));
    expect(cells[0].style.width).toBe('300px');
    remove();
    expect(cells[0].style.width).toBe('300px');
  });
});
