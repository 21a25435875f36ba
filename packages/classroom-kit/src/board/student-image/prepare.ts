// Turning a chosen photo into what is sent: decoded, rotated, cropped,
// scaled to the longest side, drawn on white and encoded as a JPEG (again at
// lower quality when too big). Without a usable canvas a JPEG or PNG goes
// as it is. The decoded bitmap and the canvas are released at once: a
// 12 MP photo is 48 MB of pixels.

import { IMAGE_MAX_BYTES, IMAGE_MAX_SIDE, outputGeometry, type CropRect, type Rotation } from './geometry';

export const JPEG_QUALITY = 0.85;
export const JPEG_QUALITY_SMALLER = 0.7;
export const PREPARED_NAME = 'anh.jpg';

export interface DecodedImage {
  source: CanvasImageSource;
  w: number;
  h: number;
  close(): void;
}

export interface PreparedImage {
  file: File;
  w: number;
  h: number;
}

export class UnreadableImage extends Error {
  constructor() {
    super('unreadable image');
    this.name = 'UnreadableImage';
  }
}

/** The drawing surface; tests give their own. */
export interface PhotoCanvas {
  make(w: number, h: number): { ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D; encode(quality: number): Promise<Blob | null>; release(): void } | null;
}

/** Decodes with the image-bitmap decoder when present (it reads HEIC in the system web view), else through an image element. */
export async function decodeImage(file: Blob): Promise<DecodedImage> {
  if (typeof createImageBitmap === 'function') {
    try {
      const bmp = await createImageBitmap(file);
      if (bmp.width > 0) return { source: bmp, w: bmp.width, h: bmp.height, close: () => bmp.close() };
      bmp.close();
    } catch {
      // The element below may still read it.
    }
  }
  if (typeof Image === 'undefined' || typeof URL.createObjectURL !== 'function') throw new UnreadableImage();
  const url = URL.createObjectURL(file);
  const img = new Image();
  try {
    img.src = url;
    await img.decode();
  } catch {
    URL.revokeObjectURL(url);
    throw new UnreadableImage();
  }
  if (!(img.naturalWidth > 0)) {
    URL.revokeObjectURL(url);
    throw new UnreadableImage();
  }
  return { source: img, w: img.naturalWidth, h: img.naturalHeight, close: () => URL.revokeObjectURL(url) };
}

/** A canvas of the page: an offscreen one where there is one, else an element. */
export const pageCanvas: PhotoCanvas = {
  make(w, h) {
    if (typeof OffscreenCanvas === 'function') {
      const c = new OffscreenCanvas(w, h);
      const ctx = c.getContext('2d');
      if (!ctx) return null;
      return {
        ctx,
        encode: (quality) => c.convertToBlob({ type: 'image/jpeg', quality }).catch(() => null),
        release: () => {
          c.width = 0;
          c.height = 0;
        },
      };
    }
    if (typeof document === 'undefined') return null;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d');
    if (!ctx) return null;
    return {
      ctx,
      encode: (quality) => new Promise((resolve) => c.toBlob((b) => resolve(b), 'image/jpeg', quality)),
      release: () => {
        c.width = 0;
        c.height = 0;
      },
    };
  },
};

export interface PrepareOptions {
  rotation?: Rotation;
  crop?: CropRect | null;
  maxSide?: number;
  /** Above this the JPEG is encoded again at lower quality. */
  maxBytes?: number;
  canvas?: PhotoCanvas;
}

/** Draws the decoded photo rotated, cropped and scaled, and encodes it; the original as it is when drawing cannot be done. */
export async function prepareDecoded(original: Blob, img: Pick<DecodedImage, 'source' | 'w' | 'h'>, o: PrepareOptions = {}): Promise<PreparedImage> {
  const rotation = o.rotation ?? 0;
  const g = outputGeometry(img.w, img.h, rotation, o.crop ?? null, o.maxSide ?? IMAGE_MAX_SIDE);
  const surface = (o.canvas ?? pageCanvas).make(g.w, g.h);
  let blob: Blob | null = null;
  if (surface) {
    try {
      const { ctx } = surface;
      // JPEG has no transparency: a PNG's clear parts turn white, not black.
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, g.w, g.h);
      ctx.scale(g.scale, g.scale);
      ctx.translate(-g.crop.x, -g.crop.y);
      if (rotation === 90) ctx.translate(g.rw, 0);
      else if (rotation === 180) ctx.translate(g.rw, g.rh);
      else if (rotation === 270) ctx.translate(0, g.rh);
      ctx.rotate((rotation * Math.PI) / 180);
      ctx.drawImage(img.source, 0, 0, img.w, img.h);
      blob = await surface.encode(JPEG_QUALITY);
      if (blob && blob.size > (o.maxBytes ?? IMAGE_MAX_BYTES)) blob = await surface.encode(JPEG_QUALITY_SMALLER);
    } catch {
      blob = null;
    } finally {
      surface.release();
    }
  }
  if (blob) return { file: new File([blob], PREPARED_NAME, { type: 'image/jpeg' }), w: g.w, h: g.h };
  if (original.type === 'image/jpeg' || original.type === 'image/png') {
    const name = original instanceof File ? original.name : original.type === 'image/png' ? 'anh.png' : PREPARED_NAME;
    return { file: original instanceof File ? original : new File([original], name, { type: original.type }), w: g.w, h: g.h };
  }
  throw new UnreadableImage();
}

/** Decodes, prepares and releases the decoded photo at once. */
export async function prepareImage(file: Blob, o: PrepareOptions & { decode?: (f: Blob) => Promise<DecodedImage> } = {}): Promise<PreparedImage> {
  const img = await (o.decode ?? decodeImage)(file).catch(() => {
    throw new UnreadableImage();
  });
  try {
    return await prepareDecoded(file, img, o);
  } finally {
    img.close();
  }
}
