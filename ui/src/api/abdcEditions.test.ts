import { afterEach, describe, expect, it, vi } from 'vitest';

const getSystemStatus = vi.fn();
vi.mock('./commands', () => ({ getSystemStatus: () => getSystemStatus() }));

afterEach(() => {
  getSystemStatus.mockReset();
  vi.resetModules();
});

describe('the ABDC editions the build holds', () => {
  it('are null after a failed or shapeless answer, asked again, and kept once known', async () => {
    const { askAbdcEditions, shownAbdcEdition } = await import('./abdcEditions');
    getSystemStatus.mockRejectedValueOnce(new Error('no answer'));
    expect(await askAbdcEditions()).toBeNull();
    getSystemStatus.mockResolvedValueOnce({ abdcEditions: 'odd' });
    expect(await askAbdcEditions()).toBeNull();
    getSystemStatus.mockResolvedValueOnce({ abdcEditions: ['2022', '2019'] });
    expect(await askAbdcEditions()).toEqual(['2022', '2019']);
    expect(await askAbdcEditions()).toEqual(['2022', '2019']);
    expect(getSystemStatus).toHaveBeenCalledTimes(3);
    // The labels name the newest held, or the assumed one until it is known.
    expect(shownAbdcEdition(['2022', '2019'])).toBe('2022');
    expect(shownAbdcEdition(null)).toBe('2025');
    expect(shownAbdcEdition([])).toBe('2025');
  });
});
