// The renderer's real engine and exporter: a board engine with image output
// only, and the page exported at the export size.

import { BoardEngine } from '../../board/engine/engine';
import { exportPng } from '../../board/export/export';
import { EXPORT_SIZE } from '../../board/render/constants';
import type { PageEngine, RendererDeps } from './renderer';

export const engineDeps: RendererDeps = {
  makeEngine: (o) => new BoardEngine(o) as unknown as PageEngine,
  exportPage: (engine, pageId, waitMs, tags) => exportPng(engine, pageId, EXPORT_SIZE, waitMs, tags),
  createUrl: (blob) => URL.createObjectURL(blob),
  revokeUrl: (url) => URL.revokeObjectURL(url),
  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
};
