// The student's share wiring for the room: their own share (dock button,
// bar, problem note, surface question), and what they see of others'
// shares: a staged one on the stage, a teacher's plain one in the main tile,
// the stopped look of a lost sharer and the cover when a share ends.

import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { ConnectionQuality, Track } from 'livekit-client';
import type { Lookup } from '../i18n/language';
import type { SdkRoom, SdkTrack } from '../livekit/room-sdk';
import { givenName } from '../logic/names';
import { teacherCall } from '../logic/teacher-call';
import type { RoomPersonRef } from '../room/props';
import {
  isPlainShare,
  isStaffRole,
  SHARE_FOCUS_RETURN_MS,
  SHARE_TRACK_GRACE_MS,
  SHARE_VEIL_MS,
  shareSourceOfTrackName,
  ShareEventGate,
  studentShareButton,
  type ShareBackend,
  type ShareButton,
  type ShareEvent,
  type ShareNotice,
  type ShareSlot,
  type ShellKind,
  type StageRef,
  type Surface,
} from './model';
import { KidShareBar, KidShareProblem, ShareDockButton, ShareView, sourceText } from './ShareParts';
import { useStageSource, type StageSyncLike } from './stage';
import { useSurfacePick } from './surface-pick';
import { useScreenShare } from './useScreenShare';
import { useTrackLost } from './useTrackLost';

/** The room's share input, as the application fills `StudentRoomProps.share`. */
export interface StudentRoomShareInput {
  slot: ShareSlot | null;
  event: ShareEvent | null;
  allowed: boolean;
  backend: ShareBackend | null;
  staffIds: readonly string[];
  initialStage: StageRef | null;
  shell: ShellKind;
  pickSurface?(surface: Surface): void;
  guardTitle?: string;
}

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object';

/** Reads `StudentRoomProps.share`; a record without the share's fields gives a free, closed slot. */
export function studentShareInputOf(v: unknown): StudentRoomShareInput {
  const r = isObj(v) ? v : {};
  return {
    slot: isObj(r.slot) && typeof r.slot.shareId === 'string' ? (r.slot as unknown as ShareSlot) : null,
    event: isObj(r.event) ? (r.event as unknown as ShareEvent) : null,
    allowed: r.allowed === true || r.allowStudentScreenshare === true,
    backend: isObj(r.backend) ? (r.backend as unknown as ShareBackend) : null,
    staffIds: Array.isArray(r.staffIds) ? (r.staffIds as string[]) : [],
    initialStage: isObj(r.initialStage) ? (r.initialStage as unknown as StageRef) : null,
    shell: (typeof r.shell === 'string' ? r.shell : 'browser') as ShellKind,
    ...(typeof r.pickSurface === 'function' ? { pickSurface: r.pickSurface as (s: Surface) => void } : {}),
    ...(typeof r.guardTitle === 'string' ? { guardTitle: r.guardTitle } : {}),
  };
}

export interface StudentShareArgs {
  share: StudentRoomShareInput;
  room: SdkRoom | null;
  viewerId: string;
  sync: StageSyncLike | null;
  toast(n: ShareNotice): void;
  staff: { teacher?: RoomPersonRef; assistant?: RoomPersonRef; language: string };
  t: Lookup;
}

export interface StudentShare {
  dock: ReactNode;
  dockShown: boolean;
  head: ReactNode;
  stageView: ReactNode;
  /** A watched share for the main tile. */
  plainView: { identity: string; track: SdkTrack | null } | null;
  stoppedVeil: ReactNode;
  stageLabel: string | null;
}

export const RoomShareContext = createContext<StudentShare | null>(null);
export const useRoomShareContext = () => useContext(RoomShareContext);

/** The dock's share button, for the dock's middle. */
export function RoomShareButton() {
  return <>{useRoomShareContext()?.dock ?? null}</>;
}

export function useStudentShare(a: StudentShareArgs): StudentShare {
  const { share: s, room, viewerId, t } = a;
  const slot = s.slot;
  const callOf = (sharerId: string, sl: ShareSlot | null): string | null => {
    const person = [a.staff.teacher, a.staff.assistant].find((p) => p?.id === sharerId);
    if (person) return teacherCall(a.staff.language, { givenName: givenName(person.fullName, false) || person.fullName, gender: person.gender });
    return sl && sl.sharerId === sharerId ? sl.sharerName || null : null;
  };
  const own = useScreenShare({
    room,
    backend: s.backend,
    me: viewerId,
    staff: false,
    slot,
    event: s.event,
    notice: a.toast,
    callOf,
    ...(s.pickSurface ? { pickSurface: s.pickSurface } : {}),
    ...(s.guardTitle ? { guardTitle: s.guardTitle } : {}),
  });

  // Slot events in the slot's order; reads are the safety net.
  const gate = useMemo(() => new ShareEventGate(), [own.share]);
  useEffect(() => {
    if (s.event && gate.accept(s.event)) own.share.onEvent(s.event);
  }, [s.event, gate, own.share]);
  useEffect(() => {
    own.share.onSlot(slot);
  }, [slot, own.share]);

  const stage = useStageSource(a.sync, s.initialStage);
  const staged = !!slot && !!stage?.shareId && stage.shareId === slot.shareId;
  const mineStaged = staged && !!slot && slot.sharerId === viewerId;
  useEffect(() => own.share.setStaged(mineStaged), [mineStaged, own.share]);

  // Others' shares.
  const sharer = slot && slot.sharerId !== viewerId ? room?.remoteParticipants.get(slot.sharerId) : undefined;
  const pub = sharer?.getTrackPublication(Track.Source.ScreenShare);
  const trackName = (pub as { trackName?: string } | undefined)?.trackName ?? null;
  const plain = !staged && isPlainShare(slot, viewerId, trackName);
  const shown = staged || plain;
  const track = own.trackOf(slot);
  const watching = shown && !!slot && slot.sharerId !== viewerId;
  const gone = watching && (!sharer || sharer.connectionQuality === ConnectionQuality.Lost);
  const lost = useTrackLost(watching, !!track && !gone);
  const staffSharer = !!slot && isStaffRole(slot.role);
  const viewerName = slot ? (staffSharer ? (callOf(slot.sharerId, slot) ?? slot.sharerName) : slot.sharerName) : '';
  const source = staffSharer ? sourceText(t, shareSourceOfTrackName(trackName)) : null;

  const veil = useShareStopVeil(staged ? slot?.shareId ?? null : null, slot, s.event, lost, () => a.toast({ key: 's10TStopped', tone: 'info' }), t);
  usePlainStopNotice(plain && slot ? slot.shareId : null, slot, s.event, () => a.toast({ key: 's10TStopped', tone: 'info' }));

  // The button, with focus back on it after a stop from the bar.
  const buttonRef = useRef<HTMLButtonElement>(null);
  const pick = useSurfacePick(s.shell === 'macos' && !!s.pickSurface, true, t);
  const button: ShareButton = studentShareButton(s.allowed, slot, viewerId, !!own.mine);
  const press = () => {
    if (own.mine || own.track) return own.stop();
    pick.ask((surface) => own.start(surface ? { surface } : {}));
  };
  const stopFromBar = () => {
    own.stop();
    setTimeout(() => {
      const f = document.activeElement;
      if (!f || f === document.body) buttonRef.current?.focus({ preventScroll: true });
    }, SHARE_FOCUS_RETURN_MS);
  };

  const head = (
    <div className="share-head" data-part="share-head">
      {pick.dialog}
      {own.mine ? <KidShareBar mine={own.mine} t={t} onStop={stopFromBar} /> : null}
      {own.problem ? <KidShareProblem problem={own.problem} shell={s.shell} t={t} onAgain={() => (own.share.dismissProblem(), press())} onDismiss={own.dismissProblem} /> : null}
    </div>
  );
  const frame = shown ? (
    slot!.sharerId === viewerId ? (
      <ShareView track={track} mode="presenter" t={t} />
    ) : (
      <ShareView track={track} mode="viewer" name={viewerName} source={source} stopped={lost} student paused={pausedOf(track)} t={t} />
    )
  ) : null;
  const watchedTrack = watching ? ((track as SdkTrack | null) ?? null) : null;
  const tileSharer = watching && slot ? slot.sharerId : null;
  // The main tile takes a watched share: a plain one, and a staged one for while the board that draws it under its ink is hidden.
  const plainView = useMemo(() => (tileSharer ? { identity: tileSharer, track: watchedTrack } : null), [tileSharer, watchedTrack]);
  return {
    dock: <ShareDockButton button={button} t={t} onPress={press} buttonRef={buttonRef} />,
    dockShown: button.shown,
    head,
    stageView: staged ? frame : null,
    plainView,
    stoppedVeil: veil,
    stageLabel: staged && slot && !staffSharer ? (slot.sharerId === viewerId ? t('s10KidLiveMe') : t('mediaStageScreenOf', { name: slot.sharerName })) : null,
  };
}

// The media library pauses a remote video it cannot carry; the frame asks it each second.
const pausers = new WeakMap<object, () => boolean>();
function pausedOf(track: SdkTrack | MediaStreamTrack | null): (() => boolean) | undefined {
  if (!track || !('attach' in track)) return undefined;
  let f = pausers.get(track);
  if (!f) pausers.set(track, (f = () => (track as { streamState?: string }).streamState === 'paused'));
  return f;
}

/** A share has ended: an event STOPPED for it, or the slot no longer being it. */
export function shareEnded(shareId: string, slot: ShareSlot | null, event: ShareEvent | null): boolean {
  return (event?.state === 'STOPPED' && event.shareId === shareId) || !slot || slot.shareId !== shareId;
}

/**
 * When a watched board share leaves the stage and has ended, the stopped
 * frame covers the next source for a moment, then the notice. A share that
 * still holds the slot when it leaves (the teacher only switched sources, or
 * the slot news is late) gets a short wait for its end, else no cover.
 */
function useShareStopVeil(onStage: string | null, slot: ShareSlot | null, event: ShareEvent | null, lost: boolean, notice: () => void, t: Lookup): ReactNode {
  const [cover, setCover] = useState(false);
  const last = useRef<{ id: string; lost: boolean } | null>(null);
  const waiting = useRef<string | null>(null);
  const noticeRef = useRef(notice);
  noticeRef.current = notice;
  useEffect(() => {
    if (onStage) {
      last.current = { id: onStage, lost: last.current?.id === onStage ? last.current.lost || lost : lost };
      waiting.current = null;
      return;
    }
    const left = last.current;
    if (!left) return;
    last.current = null;
    waiting.current = left.id;
  }, [onStage, lost]);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const id = waiting.current;
    if (!id) return;
    if (shareEnded(id, slot, event)) {
      waiting.current = null;
      setCover(true);
      const h = setTimeout(() => {
        setCover(false);
        noticeRef.current();
      }, SHARE_VEIL_MS);
      return () => clearTimeout(h);
    }
    const h = setTimeout(() => {
      waiting.current = null;
      setTick((n) => n + 1);
    }, SHARE_TRACK_GRACE_MS);
    return () => clearTimeout(h);
  }, [onStage, slot, event, tick]);
  return cover ? (
    <div className="share-veil" data-part="share-veil">
      <ShareView track={null} mode="viewer" stopped t={t} />
    </div>
  ) : null;
}

/** A plain share that stops says so once, only when it has really ended. */
function usePlainStopNotice(plainId: string | null, slot: ShareSlot | null, event: ShareEvent | null, notice: () => void): void {
  const was = useRef<string | null>(null);
  const noticeRef = useRef(notice);
  noticeRef.current = notice;
  useEffect(() => {
    if (plainId) {
      was.current = plainId;
      return;
    }
    const id = was.current;
    if (id && shareEnded(id, slot, event)) {
      was.current = null;
      noticeRef.current();
    }
  }, [plainId, slot, event]);
}
