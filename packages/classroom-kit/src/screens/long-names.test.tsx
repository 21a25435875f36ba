// @vitest-environment jsdom
// Names of 100 KB from the school, on the kit's screens: each is shown cut,
// in text and in what a screen reader hears, never in full.

import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import type { LocalMedia } from '../livekit/useLocalMedia';
import { AuthHero } from '../components/auth-hero';
import { FitName } from '../components/fit-name';
import { JoinGate } from '../join/JoinGate';
import type { JoinTarget } from '../join/model';
import { DEVICE_NAME_MAX, TITLE_MAX, clipPerson, clipText, clipTitle } from '../logic/clip-text';
import { hugeName, longestShown } from '../logic/long-text-probe';
import { DeviceCheck } from './DeviceCheck';
import { NoticePage, type NoticePageProps } from './NoticePage';
import { WaitingRoom } from './WaitingRoom';

const SUBJECT = hugeName('Toán');
const CLASS = hugeName('3A');
const LESSON = hugeName('Phép nhân ');
const TEACHER = hugeName('Cô Lan ');
const STUDENT = hugeName('Nguyễn');
const SCHOOL = hugeName('TrườngHoaSen');
const QUIZ = hugeName('Quiz');

// The microphones are named by the device as long as the school's names.
const { DEVICE } = vi.hoisted(() => ({ DEVICE: 'MacBook'.repeat(15_000) }));
vi.mock('../livekit/useLocalMedia', () => ({
  useLocalMedia: (): Partial<LocalMedia> => ({
    mic: 'ok', cam: 'ok', level: 0.2, videoTrack: null, micOpened: true, micLabel: DEVICE, micDeviceId: 'mic-a',
    mics: [{ deviceId: 'mic-a', label: DEVICE }, { deviceId: 'mic-b', label: DEVICE }], currentMicId: 'mic-a',
    camDeviceId: 'cam-a', hasOtherMic: true, retry: () => {}, retryMic: () => {}, nextMic: () => {}, chooseMic: () => {},
  }),
}));
vi.mock('../livekit/useConnectionQuality', () => ({ useNetworkProbe: () => ({ status: 'ok', level: 3, again: () => {} }) }));
vi.mock('../livekit/media', () => ({
  useAudioUnlocked: () => true,
  playTune: () => Promise.resolve(true),
  listSpeakers: () => Promise.resolve([]),
  TrackVideo: () => <video />,
}));

afterEach(cleanup);

const target: JoinTarget = {
  role: 'STUDENT', title: LESSON, subjectName: SUBJECT, className: CLASS, schoolName: SCHOOL, channelName: null,
  startsAt: '2026-03-10T02:00:00Z', endsAt: '2026-03-10T02:40:00Z', opensAt: '2026-03-10T01:45:00Z',
};

const notice: NoticePageProps = {
  language: 'VI', audience: 'student', kind: 'ended', subjectName: SUBJECT, className: CLASS, endedAt: Date.parse('2026-03-10T02:40:00Z'),
  onHome: () => {}, level: null, ageBand: null, nextWhen: null, myStars: null, myQuiz: { title: QUIZ, correct: 3, n: 4 }, clockOf: () => '09:40',
};

const lobbyHeader = { subjectName: SUBJECT, className: CLASS, teacher: TEACHER, times: '09:00–09:40', startsAt: null };
const noop = () => {};
const subjectLine = `${clipTitle(SUBJECT)} · ${clipTitle(CLASS)}`;

const screens: [string, () => ReactElement, string[]][] = [
  [
    'the lobby: header and the own preview tile',
    () => (
      <WaitingRoom
        language="VI" header={lobbyHeader} viewerName={STUDENT} phase="waiting" teacherPresent teacherAway={false} ageBand={null} otherDevice={false}
        offline={false} error={false} onRetry={noop} media={{ micOn: true, camOn: true }} onMediaChange={noop} onLeave={async () => {}} clockOf={() => '09:00'}
      />
    ),
    [subjectLine, clipPerson(TEACHER), clipPerson(STUDENT)],
  ],
  [
    'the device check: header, preview tile, microphone and the other device',
    () => (
      <DeviceCheck
        language="VI" shell="macos" viewerName={STUDENT} header={{ subjectName: SUBJECT, className: CLASS, teacher: TEACHER }} status="ready" onRetryLoad={noop}
        media={{ micOn: true, camOn: true }} onMediaChange={noop} probe={null} joining={false} joinError={false} onJoin={noop} onBack={noop}
        requireWorkingDevices={false} switchPrompt={{ deviceLabel: DEVICE }} onSwitch={noop} onStay={noop}
      />
    ),
    [subjectLine, clipPerson(TEACHER), clipPerson(STUDENT), clipText(DEVICE, DEVICE_NAME_MAX)],
  ],
  ['the end of class, with the quiz', () => <NoticePage {...notice} />, [subjectLine, clipTitle(QUIZ)]],
  ['moved to another device', () => <NoticePage {...notice} kind="switched" deviceLabel={DEVICE} />, [clipText(DEVICE, DEVICE_NAME_MAX)]],
  ['the held board after a lost connection', () => <NoticePage {...notice} kind="lost" heldBoard={<div />} />, [clipTitle(SUBJECT), clipTitle(CLASS)]],
  [
    'the join panel',
    () => (
      <JoinGate
        state={{ kind: 'entering', role: 'STUDENT', target, viewer: STUDENT, destination: 'LOBBY', replacedFullName: TEACHER }}
        now={Date.parse('2026-03-10T01:50:00Z')}
      />
    ),
    [subjectLine, clipTitle(LESSON), clipPerson(STUDENT), clipPerson(TEACHER)],
  ],
  [
    'the school banner',
    () => <AuthHero greetings={{ morning: 'Sáng', noon: 'Trưa', afternoon: 'Chiều', evening: 'Tối' }} schoolName={SCHOOL} title="" foot="Moravine" />,
    [clipTitle(SCHOOL)],
  ],
  ['a camera tile name', () => <FitName name={STUDENT} />, [clipPerson(STUDENT)]],
];

describe('names of 100 KB on the kit screens', () => {
  it.each(screens)('%s', (_, screen, shown) => {
    const { container } = render(screen());
    const text = container.textContent ?? '';
    for (const s of shown) {
      expect(s.endsWith('…')).toBe(true);
      expect(text).toContain(s);
    }
    // The longest line: a subject and its class, cut, in a sentence.
    expect(longestShown(container)).toBeLessThanOrEqual(2 * TITLE_MAX + 100);
  });
});
