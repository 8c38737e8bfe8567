// Reads a large answer without holding the page for long: a project of a
// hundred thousand journals answers with tens of megabytes, and reading
// that in one go (its bytes into a text, the text into values) keeps the
// page from drawing or taking input for a noticeable stretch. The bytes are
// decoded as they arrive; the text is scanned a slice at a time for its
// large arrays; the rest is parsed at once with each of them left as a
// stand-in, and their elements are parsed a batch at a time. The page is
// given back between slices and batches.

// Texts up to this many characters are parsed at once.
export const SLICED_FROM = 1 << 20;
// Characters scanned, and array text parsed, before the page is given back.
const SLICE = 1 << 19;

type Give = () => Promise<void>;

const giveWay: Give = () => new Promise<void>((done) => setTimeout(done, 0));

// The text of a response's body, decoded as its bytes arrive; once it is
// large, the page is given back between the pieces.
export async function readTextInSlices(response: Response, give: Give = giveWay): Promise<string> {
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (let at = 0; at < value.length; at += SLICE) {
      parts.push(decoder.decode(value.subarray(at, at + SLICE), { stream: true }));
      received += Math.min(SLICE, value.length - at);
      if (received > SLICED_FROM) await give();
    }
  }
  parts.push(decoder.decode());
  return parts.join('');
}

interface LargeArray {
  start: number; // the "["
  end: number; // the "]"
  commas: number[]; // the commas between its elements
}

interface Frame {
  start: number;
  array: boolean;
  commas: number[];
}

const QUOTE = 34;
const BACKSLASH = 92;
const OPEN_ARRAY = 91;
const CLOSE_ARRAY = 93;
const OPEN_OBJECT = 123;
const CLOSE_OBJECT = 125;
const COMMA = 44;

// The arrays of more than `least` characters that lie in no other such
// array, with the commas between their elements. Malformed text gives what
// it gives: JSON.parse refuses it afterwards.
async function findLargeArrays(text: string, least: number, give: Give): Promise<LargeArray[]> {
  const found: LargeArray[] = [];
  const stack: Frame[] = [];
  let inString = false;
  for (let from = 0; from < text.length; from += SLICE) {
    const to = Math.min(text.length, from + SLICE);
    for (let i = from; i < to; i++) {
      const c = text.charCodeAt(i);
      if (inString) {
        if (c === BACKSLASH) i++;
        else if (c === QUOTE) inString = false;
        continue;
      }
      switch (c) {
        case QUOTE:
          inString = true;
          break;
        case OPEN_ARRAY:
        case OPEN_OBJECT:
          stack.push({ start: i, array: c === OPEN_ARRAY, commas: [] });
          break;
        case COMMA: {
          const top = stack[stack.length - 1];
          if (top?.array) top.commas.push(i);
          break;
        }
        case CLOSE_ARRAY:
        case CLOSE_OBJECT: {
          const frame = stack.pop();
          if (frame?.array && i - frame.start > least) {
            // Arrays found inside this one are parsed with its elements.
            while (found.length > 0 && found[found.length - 1].start > frame.start) found.pop();
            found.push({ start: frame.start, end: i, commas: frame.commas });
          }
          break;
        }
      }
    }
    if (to < text.length) await give();
  }
  return found;
}

// Puts each array back in place of its stand-in.
function restore(value: unknown, standIns: Map<string, unknown[]>): unknown {
  if (typeof value === 'string') return standIns.has(value) ? standIns.get(value) : value;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) value[i] = restore(value[i], standIns);
  } else if (value !== null && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    for (const key of Object.keys(record)) record[key] = restore(record[key], standIns);
  }
  return value;
}

// JSON.parse of `text`, the same value, giving the page back between slices
// when the text is large. Throws what JSON.parse throws for a text it refuses.
export async function parseJsonInSlices(text: string, give: Give = giveWay, least = SLICE): Promise<unknown> {
  if (text.length <= SLICED_FROM) return JSON.parse(text);
  const arrays = await findLargeArrays(text, least, give);
  if (arrays.length === 0) return JSON.parse(text);

  // A stand-in no text of the answer can hold: a string made of a NUL and a
  // number drawn for this reading.
  const mark = `\u0000${Math.random().toString(36).slice(2)}:`;
  const standIns = new Map<string, unknown[]>();
  const pieces: string[] = [];
  let at = 0;
  for (let n = 0; n < arrays.length; n++) {
    pieces.push(text.slice(at, arrays[n].start), JSON.stringify(mark + n));
    at = arrays[n].end + 1;
  }
  pieces.push(text.slice(at));
  const outline = JSON.parse(pieces.join(''));

  for (let n = 0; n < arrays.length; n++) {
    const { start, end, commas } = arrays[n];
    const elements: unknown[] = [];
    // Batches of whole elements, each ending before a comma or at the "]".
    let begin = start + 1;
    let next = 0;
    while (begin < end) {
      while (next < commas.length && commas[next] - begin < SLICE) next++;
      const stop = next < commas.length ? commas[next] : end;
      const batch = JSON.parse(`[${text.slice(begin, stop)}]`) as unknown[];
      for (const element of batch) elements.push(element);
      begin = stop + 1;
      next++;
      if (begin < end) await give();
    }
    standIns.set(mark + n, elements);
  }
  return restore(outline, standIns);
}
