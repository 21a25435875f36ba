// The class's people in the fake media room: a teacher or classmate of the
// school joins with the name the school gives them, leaves, speaks, mutes,
// turns the camera on or off, or changes connection quality. Each action
// becomes the fake room's own commands; who speaks is kept here so one
// person starting or stopping leaves the others speaking.

import { HttpError } from '../http-util';

export type RoomCommand = Record<string, unknown> & { op: string };

export interface PeopleAction {
  op: string;
  accountId: string;
  camera?: boolean;
  mic?: boolean;
  on?: boolean;
  muted?: boolean;
  quality?: string;
}

const QUALITIES = new Set(['excellent', 'good', 'poor', 'lost', 'unknown']);

export function peopleAction(body: Record<string, unknown>): PeopleAction {
  const { op, accountId } = body;
  if (typeof op !== 'string' || typeof accountId !== 'string' || accountId === '') throw new HttpError(400, 'op and accountId are needed');
  return { ...(body as object), op, accountId } as PeopleAction;
}

export class MediaPeople {
  private readonly speaking: string[] = [];

  constructor(private readonly nameOf: (accountId: string) => string | null) {}

  /** The fake room's commands for one action; the account must be the school's. */
  commands(a: PeopleAction): RoomCommand[] {
    const name = this.nameOf(a.accountId);
    if (name === null) throw new HttpError(404, `no account ${a.accountId}`);
    const identity = a.accountId;
    switch (a.op) {
      case 'join':
        return [{ op: 'join', identity, name, camera: a.camera ?? true, mic: a.mic ?? true, ...(a.quality ? { quality: a.quality } : {}) }];
      case 'leave':
        return this.drop(identity) ? [{ op: 'leave', identity }, this.speakers()] : [{ op: 'leave', identity }];
      case 'speak':
        if (a.on === false) this.drop(identity);
        else if (!this.speaking.includes(identity)) this.speaking.push(identity);
        return [this.speakers()];
      case 'mute':
        if (a.muted !== false) this.drop(identity);
        return [{ op: 'mute', identity, source: 'microphone', muted: a.muted !== false }, this.speakers()];
      case 'camera':
        return [{ op: 'mute', identity, source: 'camera', muted: a.on === false }];
      case 'quality':
        if (!a.quality || !QUALITIES.has(a.quality)) throw new HttpError(400, `quality is one of ${[...QUALITIES].join(', ')}`);
        return [{ op: 'quality', identity, quality: a.quality }];
      default:
        throw new HttpError(400, `no such people action ${a.op}`);
    }
  }

  private drop(identity: string): boolean {
    const at = this.speaking.indexOf(identity);
    if (at < 0) return false;
    this.speaking.splice(at, 1);
    return true;
  }

  private speakers(): RoomCommand {
    return { op: 'speakers', identities: [...this.speaking] };
  }
}
