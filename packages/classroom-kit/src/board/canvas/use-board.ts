// The engine holder as screens use it: `useBoard` gives the engine for the
// board, viewer and role, and its state. The screen holding it supplies the
// callbacks through a relay, so a screen that takes it over within the
// handoff time brings its own.

import { useEffect, useSyncExternalStore } from 'react';
import { BoardEngine } from '../engine/engine';
import { engineThumbPainter } from '../export/thumbs';
import type { BoardNotice, EngineOptions, EngineState } from '../engine/types';
import { EngineHolder, engineKey, type EngineRole } from './holder';
import { useLatest } from './use-latest';

export interface BoardCallbacks {
  onNotice?: (n: BoardNotice) => void;
  nameOf?: (uid: string) => string;
  uploadImage?: EngineOptions['uploadImage'];
  assetUrl?: (assetId: string) => string;
  backgroundUrl?: (pageId: string, assetId: string) => string;
  onAssigned?: EngineOptions['onAssigned'];
  staffIds?: readonly string[];
  staffLabel?: (uid: string) => string;
  leadLabel?: string;
  playSound?: () => void;
}

export type UseBoardOptions = Omit<EngineOptions, keyof BoardCallbacks> & BoardCallbacks;

type Relay = { current: BoardCallbacks };

const holder = new EngineHolder<BoardEngine, Relay>();

/** The shared holder (tests look into it). */
export const boardHolder = (): EngineHolder<BoardEngine, Relay> => holder;

export function roleOf(o: Pick<EngineOptions, 'workspace' | 'group'>): EngineRole {
  if (o.group) return 'grp';
  if (o.workspace) return o.workspace.owner ? 'own' : 'watch';
  return null;
}

export function keyOf(o: Pick<EngineOptions, 'initial' | 'viewer' | 'workspace' | 'group'>): string {
  return engineKey(o.initial.id, o.viewer.id, o.viewer.isTeacher, roleOf(o));
}

/** Callbacks heard whichever screen holds the engine meanwhile. */
export type BoardTaps = Pick<BoardCallbacks, 'onNotice' | 'onAssigned'>;

function makeEngine(o: UseBoardOptions, taps: BoardTaps = {}): { engine: BoardEngine; relay: Relay } {
  const relay: Relay = { current: o };
  const r = () => relay.current;
  // Page-strip thumbnails come from the renderer, which reads the engine's images.
  const thumbs = engineThumbPainter();
  const engine = new BoardEngine({
    ...o,
    thumbPainter: o.thumbPainter ?? thumbs.painter,
    onNotice: (n) => {
      taps.onNotice?.(n);
      r().onNotice?.(n);
    },
    nameOf: (uid) => r().nameOf?.(uid) ?? uid,
    // Absent ones stay absent: the engine has its own behaviour without them.
    uploadImage: o.uploadImage && ((file) => (r().uploadImage ?? o.uploadImage)!(file)),
    assetUrl: o.assetUrl && ((id) => (r().assetUrl ?? o.assetUrl)!(id)),
    backgroundUrl: o.backgroundUrl && ((pageId, assetId) => (r().backgroundUrl ?? o.backgroundUrl)!(pageId, assetId)),
    onAssigned: (p) => {
      taps.onAssigned?.(p);
      r().onAssigned?.(p);
    },
    staffIds: o.staffIds,
    staffLabel: (uid) => r().staffLabel?.(uid) ?? r().nameOf?.(uid) ?? uid,
    leadLabel: o.leadLabel,
    // Without a screen's sound the engine plays its own tone.
    playSound: o.playSound ? () => (r().playSound ?? o.playSound)!() : undefined,
  });
  thumbs.attach(engine);
  return { engine, relay };
}

/**
 * An engine held outside any screen (the student's work, for the whole
 * lesson): screens asking for the same board, viewer and role get this one.
 */
export function holdBoard(o: UseBoardOptions, taps: BoardTaps = {}): { engine: BoardEngine; release: () => void; drop: () => void } {
  const key = keyOf(o);
  const { engine } = holder.get(o.sync, key, () => makeEngine(o, taps));
  const release = holder.hold(o.sync, key);
  return {
    engine,
    release,
    drop: () => {
      release();
      holder.drop(o.sync, key);
    },
  };
}

export function useBoard(o: UseBoardOptions): { state: EngineState; engine: BoardEngine } {
  const key = keyOf(o);
  const { engine, relay } = holder.get(o.sync, key, () => makeEngine(o));
  const latest = useLatest(o);
  useEffect(() => holder.hold(o.sync, key), [o.sync, key]);
  useEffect(() => {
    relay.current = latest.current;
  });
  // The class's people are read after the board opened: later lists reach the engine too.
  const staffKey = o.staffIds?.join('\n');
  useEffect(() => {
    const ids = latest.current.staffIds;
    if (ids) engine.setStaffIds(ids);
  }, [engine, staffKey, latest]);
  useEffect(() => {
    if (o.leadLabel !== undefined) engine.setLeadLabel(o.leadLabel);
  }, [engine, o.leadLabel]);
  const state = useSyncExternalStore(engine.subscribe, engine.getState, engine.getState);
  return { state, engine };
}
