// The board canvas: one engine on the screen, its coordinates, cursors,
// clipboard, renderer choice and the engine holder.
// Imported as '@moravine/classroom-kit/board/canvas'.

export * from './canvas/constants';
export { BoardCanvas, type BoardCanvasProps } from './canvas/BoardCanvas';
export { toFrac, toBoard, boxSize, overlayAt, inView, type Box, type Frac, type ViewRect } from './canvas/coords';
export { toolCursorCss } from './canvas/cursor';
export { clipAction, offsetAt, dropAccepts, attachClipboard, attachDrop, isFieldTarget, KEY_SINK_ATTR, type ClipAction, type ClipEventFacts, type ClipboardPort } from './canvas/clipboard';
export { chooseRenderer, setGpuRendererFactory, gpuFailedFor, RendererSwitch, GPU_FAILED_LOG, GPU_OPEN_FAILED_LOG, type GpuFactory, type GpuRenderer, type RenderKind } from './canvas/renderer-choice';
export { CanvasPainter, type PaintEngine, type FrameEnv } from './canvas/painter';
export { EngineHolder, engineKey, type EngineRole } from './canvas/holder';
export { useBoard, boardHolder, keyOf, type UseBoardOptions, type BoardCallbacks } from './canvas/use-board';
export { useLatest } from './canvas/use-latest';
export { canvasTexts, canvasText, useCanvasText, type CanvasText, type CanvasTextKey } from './canvas/texts';
export { RENDER_FLAG_KEY, renderFlag } from './canvas/render-flag';
export { announceSpot } from './canvas/announce';
