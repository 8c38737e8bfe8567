// Figures are read in print, so their text is set in a serif face and their
// colours repeat the page's own palette.
export const CHART_FONT = '"Times New Roman", Times, serif';

export const CHART_INK = '#14161a';
export const CHART_GREEN = '#1f6f4a';
export const CHART_MUTED = '#65696f';
export const CHART_LINE = '#e4e1da';
export const CHART_WHITE = '#ffffff';
