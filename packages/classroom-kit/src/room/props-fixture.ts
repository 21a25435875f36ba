// One room-props record for tests of the controller and of the room screen:
// a live lesson of the demo school with every callback a no-op, overridden
// field by field.
// Imported as '@moravine/classroom-kit/room/props-fixture'.

import type { StudentRoomProps } from './props';

const noop = () => {};

export type RoomPropsOverrides = Partial<Omit<StudentRoomProps, 'board' | 'workspace' | 'mic' | 'host'>> & {
  board?: Partial<StudentRoomProps['board']>;
  workspace?: Partial<StudentRoomProps['workspace']>;
  mic?: Partial<StudentRoomProps['mic']>;
  host?: Partial<StudentRoomProps['host']>;
};

export function roomPropsFixture(o: RoomPropsOverrides = {}): StudentRoomProps {
  const { board, workspace, mic, host, ...rest } = o;
  return {
    language: 'VI',
    header: { subjectName: 'Toán', className: '3A', teacherName: 'Cô Lan', teacherGender: 'FEMALE', startsAt: '2026-12-19T02:00:00.000Z', endsAt: '2026-12-19T02:45:00.000Z' },
    viewer: { id: 'u-an', fullName: 'Nguyễn An' },
    teacher: { id: 'u-gv-lan', fullName: 'Trần Thị Lan', gender: 'FEMALE' },
    ageBand: 'LITTLE',
    connection: { url: 'ws://127.0.0.1:7880', token: 'rt-fixture' },
    media: { micOn: false, camOn: true },
    onMediaChange: noop,
    reconnecting: false,
    onLeft: noop,
    lostHint: null,
    onLeave: async () => {},
    hands: [],
    onRaise: noop,
    onLower: noop,
    onReact: noop,
    reactions: {},
    reactionStamps: {},
    speakEvent: null,
    onSpeakResult: noop,
    focus: 'off',
    rejoinedLeftAt: null,
    watermark: null,
    watermarkSeen: false,
    onWatermarkSeen: noop,
    peerCamsAllowed: true,
    spotlight: null,
    chat: null,
    share: {},
    groups: {},
    activities: {},
    ...rest,
    board: { active: null, classSync: null, level: 'G3_5', hiddenSeq: 0, pageCount: 0, onLeaveStage: noop, onPin: noop, ...board },
    workspace: { controller: null, reachable: true, onViewChange: noop, onSyncLost: noop, ...workspace },
    mic: { myMic: 'FOLLOW_POLICY', micPolicyVersion: 1, mutedAt: null, onReport: noop, ...mic },
    host: { lost: false, hasController: false, leftOnPurpose: false, ...host },
  };
}
