import { writeBinaryFile } from '../api/commands';
import { saveThrough } from '../api/saveFile';
import type { SaveOutcome } from '../types';

export const NOT_DRAWN = 'The figure could not be drawn as an image here.';
const IMAGE_NOT_SAVED = 'The image could not be saved there.';

// A figure drawn in the page becomes a PNG at three times its nominal size, on
// white, so that it prints sharply and never shows a transparent background.
export async function svgToPng(figure: SVGSVGElement, scale = 3): Promise<string> {
  const width = Number(figure.getAttribute('width'));
  const height = Number(figure.getAttribute('height'));
  const xml = new XMLSerializer().serializeToString(figure);
  const source = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(xml);
  const image = new Image();
  await new Promise<void>((loaded, failed) => {
    image.onload = () => loaded();
    image.onerror = () => failed(new Error('The figure could not be rendered.'));
    image.src = source;
  });
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const context = canvas.getContext('2d');
  if (!context) return '';
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/png');
}

// The bytes of a Base64 data URL, as the list of byte values the file-writing
// command takes.
export function dataUrlBytes(dataUrl: string): number[] {
  const comma = dataUrl.indexOf(',');
  const binary = atob(dataUrl.slice(comma + 1));
  const bytes = new Array<number>(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The figure as drawn now, as a PNG file the reviewer names. Comes to nothing
// when no figure is drawn or the dialog is cancelled, else to the file saved
// or the reason it is not.
export async function saveFigurePng(figure: SVGSVGElement | null | undefined, proposedName: string): Promise<SaveOutcome> {
  if (!figure) return null;
  return saveThrough(
    { defaultPath: proposedName, filters: [{ name: 'PNG image', extensions: ['png'] }] },
    async (path) => {
      const png = await svgToPng(figure, 3);
      if (png === '') throw new Error(NOT_DRAWN);
      await writeBinaryFile({ path, bytes: dataUrlBytes(png) });
    },
    IMAGE_NOT_SAVED,
  );
}

// "<project name>-<piece>.png"
export function figureFileName(projectName: string, piece: string): string {
  return `${projectName}-${piece}.png`;
}
