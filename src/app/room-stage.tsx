// The source the teacher projects, over the class board: a material tab or
// the shared screen, drawn from the sub-board the stage controller opened.
// The class board stays drawn underneath, so going back rebuilds nothing.

import { useSyncExternalStore } from 'react';
import type { BoardSync } from '@moravine/classroom-kit/board/sync';
import { ShowcaseBand, showcaseBandText, ShowcaseStudent, type ShowcaseOpener } from '@moravine/classroom-kit/board/showcase';
import { BoardStudent } from '@moravine/classroom-kit/board/screens';
import { isMediaTab, StageController, type SourcesState } from '@moravine/classroom-kit/board/stage';
import { DEFAULT_MEDIA_SETTINGS, MediaStage, setMediaSettings } from '@moravine/classroom-kit/board/media-player';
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

export function StageSource({ state, room, sources }: { state: SourcesState; room: RoomBoardRoom; sources?: unknown }) {
  if (state.view === state.mainId) return null;
  const tab = state.tabs.find((t) => t.boardId === state.view);
  if (sources instanceof StageController && isMediaTab(tab)) return <StageMedia ctl={sources as StageController} state={state} room={room} />;
  const opened = state.opened[state.view];
  const failed = state.failed.has(state.view);
  return (
    <div className="room-stage-source" data-part="stage-source" data-board={state.view} data-state={opened ? 'open' : failed ? 'failed' : 'opening'} style={{ position: 'absolute', inset: 0, zIndex: 2, background: 'var(--kit-bg, #fff)' }}>
      {opened ? (
        <BoardStudent key={state.view} sync={opened.sync} initial={opened.initial} viewer={{ id: room.viewer.id, name: room.viewer.fullName }} level={room.board.level} language={room.language} />
      ) : null}
    </div>
  );
}

const canWriteOf = (ctl: StageController) => ctl.mainSync.getState().canWrite === true;

/** A media tab: the player over the whole board frame; the student acts inside it only while allowed to write on the class board. */
function StageMedia({ ctl, state, room }: { ctl: StageController; state: SourcesState; room: RoomBoardRoom }) {
  const canWrite = useSyncExternalStore(ctl.mainSync.subscribe, () => canWriteOf(ctl), () => canWriteOf(ctl));
  const tab = state.tabs.find((t) => t.boardId === state.view)!;
  return (
    <div className="room-stage-source" data-part="stage-source" data-board={state.view} data-state="media" style={{ position: 'absolute', inset: 0, zIndex: 2 }}>
      <MediaStage key={tab.boardId} stage={ctl} tab={tab} side="hs" live interactive={canWrite} language={room.language} />
    </div>
  );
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
