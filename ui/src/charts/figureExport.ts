import { writeBinaryFile } from '../api/commands';
import { saveDialog } from '../api/fileDialogs';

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

// Saving a figure never reports anything on the sheet: a cancelled dialog, a
// figure that cannot be rendered and a refused write all end quietly.
export async function saveFigurePng(figure: SVGSVGElement | null | undefined, proposedName: string): Promise<void> {
  if (!figure) return;
  try {
    const path = await saveDialog({ defaultPath: proposedName, filters: [{ name: 'PNG image', extensions: ['png'] }] });
    if (typeof path !== 'string' || path === '') return;
    const png = await svgToPng(figure, 3);
    if (png === '') return;
    await writeBinaryFile({ path, bytes: dataUrlBytes(png) });
  } catch {
    // Nothing to show.
  }
}

// "<project name>-<piece>.png"
export function figureFileName(projectName: string, piece: string): string {
  return `${projectName}-${piece}.png`;
}
