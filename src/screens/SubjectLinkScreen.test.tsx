// @vitest-environment jsdom
// The subject-link route against the test school server: every state a
// subject's room entry can be in, a class the student is not in, a slug no
// subject has, and a link of another school.

import { afterEach, describe, expect, it } from 'vitest';
import { waitFor } from '@testing-library/react';
import { openSignedIn } from './signed-in-rig';
import { useLobbyStore } from '../app/lobby';
import { DEEP_LINK_TEXTS } from '../lib/deep-link';
import type { GqlLogEntry } from '../../test-server/src/graphql/endpoint';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { SubjectLinkScreen } from './SubjectLinkScreen';

const server = useSpawnedSchool();
afterEach(() => {
  useLobbyStore.getState().setLinkSchool(null);
});

const AN = 'seed.an';
const HOA = 'seed.mm-hoa';

function open(slug: string, token: string) {
  const notices: string[] = [];
  const { router } = openSignedIn({
    server,
    token,
    path: `/l/${slug}`,
    screens: { SubjectLinkScreen: () => <SubjectLinkScreen notify={(t) => void notices.push(t)} /> },
    deviceKey: 'dev-link-test',
    strict: true,
  });
  /** Where the route went, once it left "/l/…". */
  const landed = () =>
    waitFor(
      () => {
        const path = router.state.location.pathname;
        expect(path.startsWith('/l/')).toBe(false);
        return path;
      },
      { timeout: 4000 },
    );
  return { router, notices, landed };
}

const entryReads = async () =>
  (await control<GqlLogEntry[]>(server, 'graphql/log')).filter((e) => e.operationName === 'ClassroomRoomEntry');

describe('a subject link of the signed-in school', () => {
  it.each([
    ['toan-3a', 'OPEN'],
    ['tieng-anh-3a', 'ROOM_LOCKED'],
    ['mi-thuat-3a', 'REMOVED'],
  ])('%s (%s) goes to the device check, replacing the link address', async (slug) => {
    const { router, notices, landed } = open(slug, AN);
    expect(await landed()).toMatch(/^\/lop\/sub-[^/]+\/kiem-tra$/);
    expect(notices).toEqual([]);
    expect(router.history.length).toBe(1);
    expect((await entryReads()).map((e) => e.variables)).toEqual([{ slug }]);
  });

  it.each<[string, RegExp]>([
    ['tieng-viet-3a', /^.+ · .+ chưa tới giờ học — mở lúc \d\d:\d\d$/],
    ['tu-nhien-xa-hoi-3a', /^Buổi .+ · .+ hôm nay đã kết thúc$/],
    ['am-nhac-3a', /^Hôm nay môn .+ · .+ không có buổi học$/],
  ])('%s stays home with the notice of its state', async (slug, notice) => {
    const { notices, landed } = open(slug, AN);
    expect(await landed()).toBe('/');
    expect(notices).toHaveLength(1);
    expect(notices[0]).toMatch(notice);
  });

  it('a slug no subject has stays home with the no-such-class notice', async () => {
    const { notices, landed } = open('khong-co-lop-nay', AN);
    expect(await landed()).toBe('/');
    expect(notices).toEqual([DEEP_LINK_TEXTS.noSuchClass]);
  });

  it('a class the student is not in is refused with its notice', async () => {
    useLobbyStore.getState().setLinkSchool('maimai');
    const { notices, landed } = open('toan-3a', HOA);
    expect(await landed()).toBe('/');
    expect(notices).toEqual([DEEP_LINK_TEXTS.notInClass]);
  });

  it('a failed read of another kind goes home without a notice', async () => {
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'ClassroomRoomEntry', code: 'INTERNAL', message: 'hỏng' });
    const { notices, landed } = open('toan-3a', AN);
    expect(await landed()).toBe('/');
    expect(notices).toEqual([]);
  });
});

describe('the school of the link', () => {
  it('another school stays home, naming the signed-in school, and never asks for the room', async () => {
    useLobbyStore.getState().setLinkSchool('maimai');
    const { notices, landed } = open('toan-3a', AN);
    expect(await landed()).toBe('/');
    expect(notices).toEqual(['Liên kết này của trường khác — ứng dụng đang đăng nhập Trường Tiểu học Hoa Sen']);
    expect(await entryReads()).toEqual([]);
    expect(useLobbyStore.getState().linkSchool).toBeNull();
  });

  it('the same school is followed, and the remembered school is used once', async () => {
    useLobbyStore.getState().setLinkSchool('hoasen');
    const { landed } = open('toan-3a', AN);
    expect(await landed()).toMatch(/\/kiem-tra$/);
    expect(useLobbyStore.getState().linkSchool).toBeNull();
  });
});
