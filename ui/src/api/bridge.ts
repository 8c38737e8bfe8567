// The page's only way to the back-end. Inside the desktop window the native
// message handler carries each call; elsewhere (development and tests) the
// loopback bridge server answers the same requests over HTTP.
//
// Both carriers use the same texts: the request is the JSON text of
// [name, argumentsJson], and the answer is {"ok": value} or {"err": value}.
// The rejection value is the bare sentence (a string), never an Error object.

import { parseJsonInSlices, readTextInSlices } from './slicedJson';

export type CommandArgs = Record<string, unknown>;

interface NativeHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: NativeHandler } };
  }
}

export function encodeRequest(name: string, args: CommandArgs = {}): [string, string] {
  return [name, JSON.stringify(args)];
}

export type Answer = { ok: true; value: unknown } | { ok: false; value: unknown };

export const UNKNOWN_FORM = 'The back-end answered in an unknown form.';

function answerFrom(parsed: unknown): Answer {
  if (parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)) {
    if (Object.prototype.hasOwnProperty.call(parsed, 'ok')) return { ok: true, value: (parsed as { ok: unknown }).ok };
    if (Object.prototype.hasOwnProperty.call(parsed, 'err')) return { ok: false, value: (parsed as { err: unknown }).err };
  }
  throw new Error(UNKNOWN_FORM);
}

// An answer that cannot be read is a failure of the carrier, not a command
// answer: it rejects with an Error so callers fall back to their own sentence.
export function decodeAnswer(text: unknown): Answer {
  if (typeof text !== 'string') throw new Error(UNKNOWN_FORM);
  return answerFrom(JSON.parse(text));
}

// The same for an answer of any size, whole or in the pieces it arrived in:
// a large one (a project's journal list) is read a slice at a time, so that
// the page keeps drawing meanwhile.
export async function decodeAnswerInSlices(text: unknown): Promise<Answer> {
  const pieces = Array.isArray(text) && text.every((piece) => typeof piece === 'string');
  if (typeof text !== 'string' && !pieces) throw new Error(UNKNOWN_FORM);
  return answerFrom(await parseJsonInSlices(text as string | string[]));
}

function nativeHandler(): NativeHandler | undefined {
  return typeof window !== 'undefined' ? window.webkit?.messageHandlers?.invoke : undefined;
}

// Requests over HTTP may overtake each other on their way; numbering them
// lets the bridge run them in the order they were sent, as the native
// handler does.
const pageMark = Math.random().toString(36).slice(2);
let sent = 0;

// The bridge answers only requests that carry its token. A page opened by
// hand finds it in the address the bridge printed, after "#token=" (the part
// of an address that is never sent anywhere); the browser tests add it to
// every request themselves.
const bridgeToken = typeof location !== 'undefined' ? new URLSearchParams(location.hash.slice(1)).get('token') : null;

async function carry(request: [string, string], ordered: boolean): Promise<unknown> {
  const text = JSON.stringify(request);
  const handler = nativeHandler();
  if (handler) return handler.postMessage(text);
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (ordered) headers['X-Corvane-Order'] = `${pageMark} ${sent++}`;
  if (bridgeToken) headers['X-Corvane-Token'] = bridgeToken;
  const response = await fetch('/ipc', { method: 'POST', headers, body: text });
  return readTextInSlices(response);
}

async function invoke<T>(name: string, args: CommandArgs, ordered: boolean): Promise<T> {
  const answer = await decodeAnswerInSlices(await carry(encodeRequest(name, args), ordered));
  if (answer.ok) return answer.value as T;
  throw answer.value;
}

export function invokeCommand<T = unknown>(name: string, args: CommandArgs = {}): Promise<T> {
  return invoke<T>(name, args, true);
}

// A question the shell answers beside the commands, at once, even while one
// of them runs: it takes no place in their order.
export function askShell<T = unknown>(name: string): Promise<T> {
  return invoke<T>(name, {}, false);
}
