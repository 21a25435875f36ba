// PNG export of the viewed page, downloaded through a short-lived object
// URL (the guard gives one file per press even on a double click).

export { EXPORT_GUARD_MS, EXPORT_IMAGE_WAIT_MS, ExportGuard } from '../export/guard';

/** The object URL of the download lives this long. */
export const EXPORT_URL_MS = 1000;

export interface DownloadPort {
  createObjectURL(b: Blob): string;
  revokeObjectURL(u: string): void;
  click(url: string, name: string): void;
  later(fn: () => void, ms: number): void;
}

export function browserDownload(doc: Document = document): DownloadPort {
  return {
    createObjectURL: (b) => URL.createObjectURL(b),
    revokeObjectURL: (u) => URL.revokeObjectURL(u),
    click: (url, name) => {
      const a = doc.createElement('a');
      a.href = url;
      a.download = name;
      a.rel = 'noopener';
      a.style.display = 'none';
      doc.body.append(a);
      a.click();
      a.remove();
    },
    later: (fn, ms) => void setTimeout(fn, ms),
  };
}

export function downloadBlob(blob: Blob, name: string, port: DownloadPort = browserDownload()): void {
  const url = port.createObjectURL(blob);
  port.click(url, name);
  port.later(() => port.revokeObjectURL(url), EXPORT_URL_MS);
}
