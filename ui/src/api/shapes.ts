// Descriptions of answer shapes, checked once where an answer arrives so that
// the page past `api/` can read every field as its type says.
//
// A shape carries its type so that a description which drifts from types.ts
// fails to compile: `fields<T>` wants one shape per key of T, and the type
// parameter is invariant, so a nullable field needs a nullable shape.

export interface Shape<T> {
  // Where the value departs from the shape ('' for the value itself), or null
  // when it fits.
  misfit(value: unknown): string | null;
  // The same check as steps, for shapes that hold lists: it pauses after
  // each element of a list or record, however deep, so that a long list (a
  // project's journals) can be checked without holding the page. Absent
  // where there is nothing to pause.
  walk?(value: unknown): Walk;
  readonly type?: (value: T) => T;
}


// A check that pauses now and then (each `yield`), then answers as `misfit`.
export type Walk = Generator<void, string | null, void>;

function* check<T>(of: Shape<T>, value: unknown): Walk {
  return of.walk ? yield* of.walk(value) : of.misfit(value);
}

function shape<T>(fits: (value: unknown) => boolean): Shape<T> {
  return { misfit: (value) => (fits(value) ? null : '') };
}

export const text = shape<string>((value) => typeof value === 'string');
export const count = shape<number>((value) => typeof value === 'number' && Number.isFinite(value));
export const flag = shape<boolean>((value) => typeof value === 'boolean');
export const nothing = shape<null>((value) => value === null);

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Places are written as a path from the answer down: ".rows[3].year".
function inside(step: string, where: string | null): string | null {
  return where === null ? null : `${step}${where}`;
}

export function nullable<T>(of: Shape<T>): Shape<T | null> {
  const shape: Shape<T | null> = { misfit: (value) => (value === null ? null : of.misfit(value)) };
  if (of.walk) {
    shape.walk = function* (value) {
      return value === null ? null : yield* check(of, value);
    };
  }
  return shape;
}

export function list<T>(of: Shape<T>): Shape<T[]> {
  return {
    misfit(value) {
      if (!Array.isArray(value)) return '';
      for (let at = 0; at < value.length; at++) {
        const where = inside(`[${at}]`, of.misfit(value[at]));
        if (where !== null) return where;
      }
      return null;
    },
    *walk(value) {
      if (!Array.isArray(value)) return '';
      for (let at = 0; at < value.length; at++) {
        yield;
        const where = inside(`[${at}]`, of.walk ? yield* of.walk(value[at]) : of.misfit(value[at]));
        if (where !== null) return where;
      }
      return null;
    },
  };
}

export function pair<A, B>(first: Shape<A>, second: Shape<B>): Shape<[A, B]> {
  const shape: Shape<[A, B]> = {
    misfit(value) {
      if (!Array.isArray(value) || value.length !== 2) return '';
      return inside('[0]', first.misfit(value[0])) ?? inside('[1]', second.misfit(value[1]));
    },
  };
  if (first.walk || second.walk) {
    shape.walk = function* (value) {
      if (!Array.isArray(value) || value.length !== 2) return '';
      return inside('[0]', yield* check(first, value[0])) ?? inside('[1]', yield* check(second, value[1]));
    };
  }
  return shape;
}

// An object used as a map from free keys (years, say) to values of one shape.
export function record<T>(of: Shape<T>): Shape<Record<string, T>> {
  return {
    misfit(value) {
      if (!isObject(value)) return '';
      for (const [key, entry] of Object.entries(value)) {
        const where = inside(`[${JSON.stringify(key)}]`, of.misfit(entry));
        if (where !== null) return where;
      }
      return null;
    },
    *walk(value) {
      if (!isObject(value)) return '';
      for (const [key, entry] of Object.entries(value)) {
        yield;
        const where = inside(`[${JSON.stringify(key)}]`, of.walk ? yield* of.walk(entry) : of.misfit(entry));
        if (where !== null) return where;
      }
      return null;
    },
  };
}

// An object with at least these keys; keys the page does not read pass.
export function fields<T>(spec: { [K in keyof T]-?: Shape<T[K]> }): Shape<T> {
  const entries = Object.entries(spec) as [string, Shape<unknown>][];
  const shape: Shape<T> = {
    misfit(value) {
      if (!isObject(value)) return '';
      for (const [key, of] of entries) {
        const where = inside(`.${key}`, of.misfit(value[key]));
        if (where !== null) return where;
      }
      return null;
    },
  };
  if (entries.some(([, of]) => of.walk)) {
    shape.walk = function* (value) {
      if (!isObject(value)) return '';
      for (const [key, of] of entries) {
        const where = inside(`.${key}`, yield* check(of, value[key]));
        if (where !== null) return where;
      }
      return null;
    };
  }
  return shape;
}

// How many steps of a walk run between two readings of the clock.
const STEPS_PER_LOOK = 2048;

// The shape's misfit of `value`, giving the page back whenever the check
// has run for `slice` milliseconds.
export async function misfitInSlices(
  shape: Pick<Shape<unknown>, 'misfit' | 'walk'>,
  value: unknown,
  give: () => Promise<void>,
  slice = 8,
): Promise<string | null> {
  if (!shape.walk) return shape.misfit(value);
  const walk = shape.walk(value);
  let since = performance.now();
  for (let steps = 1; ; steps++) {
    const step = walk.next();
    if (step.done) return step.value;
    if (steps % STEPS_PER_LOOK === 0 && performance.now() - since > slice) {
      await give();
      since = performance.now();
    }
  }
}
