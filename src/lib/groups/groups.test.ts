import { ApolloClient, ApolloLink, InMemoryCache, Observable } from '@apollo/client';
import { describe, expect, it } from 'vitest';
import { typePolicies } from '../../app/apollo';
import type { StudentMyGroupFieldsFragment } from '../../generated/gql/graphql';
import { NetworkFailure } from '../errors';
import { GroupActionError, groupActionsOf, myGroupViewOf } from './index';

function read(over: Partial<StudentMyGroupFieldsFragment> = {}): StudentMyGroupFieldsFragment {
  return {
    __typename: 'MyGroup',
    activityId: 'a1', status: 'RUNNING', task: 'Vẽ sơ đồ\nchi tiết', taskVersion: 2, attachPageId: null, attachTitle: null, boardId: 'b1',
    endsAt: '2026-03-10T03:10:00.000Z', returnAt: null, broadcasting: false, handUp: false, presentRequestedAt: null, presentedAt: null,
    presentingGroupId: null, serverNow: '2026-03-10T03:00:00.000Z', micLocked: false, micVersion: 1, chatLastSeq: 4, version: 7,
    roomKind: 'GROUP', roomGroupId: 'g1', method: 'AUTO', durationMinutes: 10, questions: ['Vì sao?'], submitRequired: true, allowReturn: true,
    nextTask: null, entered: true, inviteKind: null, invitedAt: null, atMainSince: null, chooseCap: 0, submittedAt: null,
    submissionAssetId: null, submissionUrl: null, declinedAt: null, groupChatBlocked: false,
    group: { id: 'g1', idx: 1, name: 'Nhóm 1', leaderId: 'u1', members: [{ id: 'u1', fullName: 'Lê An' }] },
    visitors: [{ mode: 'SILENT', person: { id: 't1', fullName: 'Cô Hoa' } }],
    attachments: [{ id: 'at1', kind: 'MATERIAL', groupId: 'g1', assetId: null, materialId: 'm1', pages: [1], title: '', pageIds: ['p1'] }],
    chooseGroups: [], submittedBy: null, tasks: [],
    ...over,
  } as StudentMyGroupFieldsFragment;
}

type Reply = { data: Record<string, unknown> } | { errors: { message: string; extensions: Record<string, unknown> }[] } | 'network';

function client(reply: Reply) {
  const sent: { op: string; vars: Record<string, unknown> }[] = [];
  const link = new ApolloLink((op) => {
    sent.push({ op: op.operationName ?? '', vars: op.variables });
    return new Observable((o) => {
      if (reply === 'network') o.error(new NetworkFailure(new TypeError('Failed to fetch')));
      else {
        o.next(reply as never);
        o.complete();
      }
    });
  });
  return { c: new ApolloClient({ cache: new InMemoryCache({ typePolicies }), link }), sent };
}

describe('myGroupViewOf', () => {
  it('converts the read field by field', () => {
    const v = myGroupViewOf(read())!;
    expect(v).toMatchObject({
      activityId: 'a1', version: 7, roomKind: 'GROUP', roomGroupId: 'g1', durationMinutes: 10,
      visitors: [{ id: 't1', fullName: 'Cô Hoa', mode: 'SILENT' }],
      attachments: [{ id: 'at1', kind: 'MATERIAL', title: null, pageIds: ['p1'] }],
      group: { id: 'g1', leaderId: 'u1', members: [{ id: 'u1', fullName: 'Lê An' }] },
    });
  });
  it('is null without a group activity', () => {
    expect(myGroupViewOf(null)).toBeNull();
  });
});

describe('groupActionsOf', () => {
  it.each([
    ['a refusal carries its reason', { errors: [{ message: 'full', extensions: { code: 'BAD_REQUEST', reason: 'GROUP_FULL' } }] }, 'GROUP_FULL'],
    ['network trouble carries none', 'network', null],
    ['an empty answer carries none', { data: { chooseGroup: null } }, null],
  ] as const)('%s', async (_n, reply, reason) => {
    const { c } = client(reply as Reply);
    const err = await groupActionsOf(c, 's1').onChoose('g1').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(GroupActionError);
    expect((err as GroupActionError).reason).toBe(reason);
  });

  it('answers the fresh read', async () => {
    const { c, sent } = client({ data: { enterGroupRoom: read({ version: 9 }) } });
    expect((await groupActionsOf(c, 's1').onEnter())?.version).toBe(9);
    expect(sent).toEqual([{ op: 'StudentEnterGroupRoom', vars: { sessionId: 's1' } }]);
  });

  it('hands in with a new idempotency key each time', async () => {
    const { c, sent } = client({ data: { submitGroupWork: read() } });
    let n = 0;
    const a = groupActionsOf(c, 's1', () => `k${++n}`);
    await a.onSubmit('asset1');
    await a.onSubmit(null);
    expect(sent.map((s) => s.vars)).toEqual([
      { sessionId: 's1', assetId: 'asset1', idempotencyKey: 'k1' },
      { sessionId: 's1', assetId: null, idempotencyKey: 'k2' },
    ]);
  });
});
