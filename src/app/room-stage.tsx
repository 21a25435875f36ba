// The source the teacher projects, over the class board: a material tab or
// the shared screen, drawn from the sub-board the stage controller opened.
// The class board stays drawn underneath, so going back rebuilds nothing.

import { useSyncExternalStore } from 'react';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { ShowcaseBand, showcaseBandText, ShowcaseStudent, type ShowcaseOpener } from '@moravine/classroom-kit/board/showcase';
import { StageController, type SourcesState } from '@moravine/classroom-kit/board/stage';
import { DEFAULT_MEDIA_SETTINGS, setMediaSettings } from '@moravine/classroom-kit/board/media-player';
import { buildSettings } from '../lib/settings';
import type { RoomBoardRoom } from './room-board';

// The player's addresses: the build's video script, and this page's own origin never framed as a lesson page.
setMediaSettings({
  youtubeScriptUrl: buildSettings.youtubeScriptUrl ?? DEFAULT_MEDIA_SETTINGS.youtubeScriptUrl,
  ownOrigins: [...DEFAULT_MEDIA_SETTINGS.ownOrigins, ...(typeof location === 'undefined' ? [] : [location.origin])],
  trustedPageOrigins: buildSettings.mediaPageOrigins,
});

const NONE = () => () => {};
const nothing = (): SourcesState | null => null;

/** The stage's snapshot, or null without a controller. */
export function useStageSources(sources: unknown): SourcesState | null {
  const ctl = sources instanceof StageController ? (sources as StageController) : null;
  return useSyncExternalStore(ctl ? ctl.subscribe : NONE, ctl ? ctl.getState : nothing, ctl ? ctl.getState : nothing);
}

/** The stage controller the room hands the class board, or null. */
export function stageControllerOf(sources: unknown): StageController | null {
  return sources instanceof StageController ? (sources as StageController) : null;
}

const COVER = { position: 'absolute', inset: 0, zIndex: 3, background: 'var(--kit-bg, #fff)', display: 'flex', flexDirection: 'column' } as const;

export function isOpener(v: unknown): v is ShowcaseOpener<BoardSync> {
  return !!v && typeof (v as ShowcaseOpener<BoardSync>).open === 'function' && typeof (v as ShowcaseOpener<BoardSync>).close === 'function';
}

/** Another student's work shown to the class, over the class board while it is shown. */
export function ShowcaseCover({ sync, room, opener, nameOf }: { sync: BoardSync; room: RoomBoardRoom; opener: ShowcaseOpener<BoardSync>; nameOf(uid: string): string }) {
  const showcase = useSyncExternalStore(sync.subscribe, () => sync.getState().showcase);
  if (!showcase || !showcase.workspaceId || showcase.ownerUid === room.viewer.id) return null;
  const name = nameOf(showcase.ownerUid);
  return (
    <div style={COVER}>
      <ShowcaseStudent
        showcase={showcase}
        opener={opener}
        viewer={{ id: room.viewer.id, name: room.viewer.fullName }}
        ownerName={name && name !== showcase.ownerUid ? name : null}
        level={room.board.level}
        language={room.language}
      />
    </div>
  );
}

function isSync(v: unknown): v is BoardSync {
  return !!v && typeof (v as BoardSync).getState === 'function' && typeof (v as BoardSync).subscribe === 'function';
}

/** Over the owner's own work while the class is shown it: the band alone. */
export function OwnShowcaseBand({ room }: { room: RoomBoardRoom }) {
  const sync = isSync(room.board.classSync) ? room.board.classSync : null;
  const showcase = useSyncExternalStore(sync ? sync.subscribe : NONE, () => sync?.getState().showcase ?? null);
  if (!showcase || !showcase.workspaceId || showcase.ownerUid !== room.viewer.id) return null;
  return <ShowcaseBand text={showcaseBandText(showcase, room.viewer.id, null, room.board.level, room.language)} />;
}
