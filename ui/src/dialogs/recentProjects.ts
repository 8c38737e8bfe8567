// Pure pieces of the recent-projects dialog.

// The first two characters of the name, in capitals.
export function projectSymbol(projectName: string): string {
  return Array.from(projectName).slice(0, 2).join('').toUpperCase();
}

// RFC 3339 times may carry up to nine fraction digits, which not every
// engine's date parser takes: keep milliseconds at most before parsing.
export function parseRfc3339(text: string): Date | null {
  const match = /^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$/i.exec(text);
  if (!match) return null;
  const fraction = match[2] ? `.${match[2].slice(0, 3).padEnd(3, '0')}` : '';
  const zone = match[3].toUpperCase() === 'Z' ? 'Z' : match[3];
  const date = new Date(`${match[1]}${fraction}${zone}`);
  return Number.isNaN(date.getTime()) ? null : date;
}

// "Opened " and the local calendar date; a time that cannot be read shows
// its date part as written.
export function openedLine(lastOpenedAt: string, locale?: string): string {
  const date = parseRfc3339(lastOpenedAt);
  const day = date ? date.toLocaleDateString(locale) : lastOpenedAt.slice(0, 10);
  return `Opened ${day}`;
}
