// Reads a large answer without holding the page for long: a project of a
// hundred thousand journals answers with tens of megabytes, and reading
// that in one go (its bytes into a text, the text into values) keeps the
// page from drawing or taking input for a noticeable stretch. The bytes are
// decoded a slice at a time and kept as the pieces they made: joining them
// into one text would copy all of it into fresh memory at once, which alone
// holds the page for hundreds of milliseconds on a busy machine. The pieces
// are scanned one at a time for the large arrays; the rest is parsed at
// once with each of them left as a stand-in, and their elements are parsed
// a batch at a time. The page is given back between pieces and batches.

// Texts up to this many characters are parsed at once.
export const SLICED_FROM = 1 << 20;
// Characters decoded, scanned or parsed before the page is given back.
const SLICE = 1 << 19;

type Give = () => Promise<void>;

export const giveWay: Give = () => new Promise<void>((done) => setTimeout(done, 0));

// The text of a response's body as the pieces it was decoded in; once the
// body is large, the page is given back between the pieces. A body known to
// be large is first taken in whole by the browser as a blob, which it keeps
// apart from the page, and then read back a slice at a time: read from the
// stream instead, the browser hands the page every piece that has arrived
// in one task, which for tens of megabytes holds the page for longer than a
// frame, however soon the page's own reading gives way.
export async function readTextInSlices(response: Response, give: Give = giveWay): Promise<string[]> {
  if (Number(response.headers.get('Content-Length')) > SLICED_FROM) {
    return readBlobInSlices(await response.blob(), give);
  }
  if (!response.body) return [await response.text()];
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
  return parts;
}

async function readBlobInSlices(blob: Blob, give: Give): Promise<string[]> {
  const decoder = new TextDecoder();
  const parts: string[] = [];
  for (let at = 0; at < blob.size; at += SLICE) {
    const bytes = new Uint8Array(await blob.slice(at, at + SLICE).arrayBuffer());
    parts.push(decoder.decode(bytes, { stream: true }));
    await give();
  }
  parts.push(decoder.decode());
  return parts;
}

// A text held in pieces of at most SLICE characters, read by position.
class PieceText {
  readonly pieces: string[] = [];
  readonly starts: number[] = [];
  readonly length: number;

  constructor(parts: string[]) {
    let at = 0;
    for (const part of parts) {
      // Cutting a longer text shares its characters rather than copying them.
      for (let from = 0; from < part.length; from += SLICE) {
        const piece = part.slice(from, from + SLICE);
        this.pieces.push(piece);
        this.starts.push(at);
        at += piece.length;
      }
    }
    this.length = at;
  }

  // The characters from `from` up to `to`, joined from the pieces they lie in.
  slice(from: number, to: number): string {
    let low = 0;
    let high = this.pieces.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= from) low = middle;
      else high = middle - 1;
    }
    const out: string[] = [];
    for (let i = low; from < to && i < this.pieces.length; i++) {
      const start = this.starts[i];
      const end = Math.min(to, start + this.pieces[i].length);
      out.push(this.pieces[i].slice(from - start, end - start));
      from = end;
    }
    return out.join('');
  }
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
async function findLargeArrays(text: PieceText, least: number, give: Give): Promise<LargeArray[]> {
  const found: LargeArray[] = [];
  const stack: Frame[] = [];
  let inString = false;
  let escaped = false; // a backslash ended the piece before
  for (let p = 0; p < text.pieces.length; p++) {
    const piece = text.pieces[p];
    const base = text.starts[p];
    for (let j = 0; j < piece.length; j++) {
      const c = piece.charCodeAt(j);
      if (inString) {
        if (escaped) escaped = false;
        else if (c === BACKSLASH) escaped = true;
        else if (c === QUOTE) inString = false;
        continue;
      }
      const i = base + j;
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
    if (p + 1 < text.pieces.length) await give();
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

// JSON.parse of `input` (a text, or the pieces of one), the same value,
// giving the page back between slices when the text is large. Throws what
// JSON.parse throws for a text it refuses.
export async function parseJsonInSlices(input: string | string[], give: Give = giveWay, least = SLICE): Promise<unknown> {
  const text = new PieceText(typeof input === 'string' ? [input] : input);
  if (text.length <= SLICED_FROM) return JSON.parse(text.slice(0, text.length));
  const arrays = await findLargeArrays(text, least, give);
  if (arrays.length === 0) return JSON.parse(text.slice(0, text.length));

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
  pieces.push(text.slice(at, text.length));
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
