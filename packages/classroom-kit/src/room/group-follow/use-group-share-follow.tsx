// Following a teacher's shared screen from the group room: the target, the
// view-only connection, the notices when following starts and when the
// share ends, and the view and sound of the followed share.

import { useEffect, useMemo, useRef } from 'react';
import { useRoomT } from '../../i18n/language';
import type { SdkTrack } from '../../livekit/room-sdk';
import { callOf } from '../../logic/teacher-call';
import { shareSourceOfTrackName, type ShareSlot } from '../../share/model';
import type { GroupVisitor } from '../groups/types';
import { useMainShareView, type MainShareView, type ShareViewGrant } from '../main-share-view/main-share-view';
import { groupFollowTarget, type MainShareTarget } from './follow-target';

export type FollowNotice = { key: 'grpFollowShare'; vars: { t: string } } | { key: 's10TStopped' };

/** What to tell when the followed share changes: a new share once per id; an end only while still in the group room. */
export function followNoticeOf(prev: string | null, next: MainShareTarget | null, told: ReadonlySet<string>, inGroupRoom: boolean): 'start' | 'stopped' | null {
  if (next && next.shareId !== prev && !told.has(next.shareId)) return 'start';
  if (prev && !next && inGroupRoom) return 'stopped';
  return null;
}

export interface GroupShareFollowArgs {
  inGroupRoom: boolean;
  slot: ShareSlot | null;
  viewerId: string;
  broadcasting: boolean;
  visitors: readonly GroupVisitor[];
  /** The app's view-only grant; absent where the app cannot follow. */
  shareView?: (() => Promise<ShareViewGrant>) | null;
  url: string | null;
  language: string;
  onNotice(n: FollowNotice): void;
}

export function useGroupShareFollow(a: GroupShareFollowArgs): { view: MainShareView | null; on: boolean; sharerName: string } {
  const slot = a.slot;
  const target = groupFollowTarget({ inGroupRoom: a.inGroupRoom && !!a.shareView, slot, viewerId: a.viewerId, broadcasting: a.broadcasting, visitors: a.visitors });
  const key = target ? `${target.shareId}|${target.sharerId}|${target.withMic}` : '';
  const stable = useMemo(() => target, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const grant = useRef(a.shareView);
  grant.current = a.shareView;
  const deps = useMemo(() => ({ grant: () => grant.current!(), url: a.url }), [a.url]);
  const view = useMainShareView(stable, deps);
  const sharerName = slot ? callOf(a.language, slot.sharerName, slot.sharerGender, slot.role === 'ASSISTANT' ? 'ASSISTANT' : 'MAIN_TEACHER') || slot.sharerName : '';
  const told = useRef(new Set<string>());
  const prev = useRef<string | null>(null);
  const notice = useRef(a.onNotice);
  notice.current = a.onNotice;
  const nameRef = useRef(sharerName);
  nameRef.current = sharerName;
  const inRoom = useRef(a.inGroupRoom);
  inRoom.current = a.inGroupRoom;
  useEffect(() => {
    const what = followNoticeOf(prev.current, stable, told.current, inRoom.current);
    if (what === 'start' && stable) {
      told.current.add(stable.shareId);
      notice.current({ key: 'grpFollowShare', vars: { t: nameRef.current } });
    }
    if (what === 'stopped') notice.current({ key: 's10TStopped' });
    prev.current = stable?.shareId ?? null;
  }, [stable]);
  return { view, on: !!view?.screen, sharerName };
}

/** The followed screen over the group board, named by its sharer and source. */
export function FollowView({ view, sharerName }: { view: MainShareView; sharerName: string }) {
  const t = useRoomT();
  const src = shareSourceOfTrackName(view.trackName);
  return (
    <figure className="hs-follow" data-part="group-follow">
      {view.screen ? <TrackVideo track={view.screen} /> : null}
      <figcaption>
        {sharerName}
        {src ? ` · ${t(src.key, src.name ? { name: src.name } : undefined)}` : ''}
      </figcaption>
    </figure>
  );
}

function TrackVideo({ track }: { track: SdkTrack }) {
  const el = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const v = el.current;
    if (!v) return;
    track.attach(v);
    return () => void track.detach(v);
  }, [track]);
  return <video ref={el} autoPlay playsInline muted />;
}

/** The followed sharer's sound, at full volume. */
export function FollowAudio({ audio }: { audio: MainShareView['audio'] }) {
  return (
    <>
      {audio.map((a) => (
        <TrackAudio key={a.track.sid ?? a.track.mediaStreamTrack.id} track={a.track} />
      ))}
    </>
  );
}

function TrackAudio({ track }: { track: SdkTrack }) {
  const el = useRef<HTMLAudioElement>(null);
  useEffect(() => {
    const v = el.current;
    if (!v) return;
    track.attach(v);
    v.volume = 1;
    return () => void track.detach(v);
  }, [track]);
  return <audio ref={el} autoPlay data-part="group-follow-audio" />;
}
