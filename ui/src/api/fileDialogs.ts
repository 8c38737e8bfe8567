// The shell's native file dialogs: a chosen path (or paths), or null when
// the reviewer cancels.
import { invokeCommand } from './bridge';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invokeCommand<string | string[] | null>('plugin:dialog|open', { options: Object.freeze({ ...options }) });
}

export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invokeCommand<string | null>('plugin:dialog|save', { options: Object.freeze({ ...options }) });
}
