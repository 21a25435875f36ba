import {
  getNamedType,
  isObjectType,
  Kind,
  parse,
  TypeInfo,
  validate,
  visit,
  visitWithTypeInfo,
  type DocumentNode,
  type FragmentDefinitionNode,
  type GraphQLObjectType,
  type OperationDefinitionNode,
  type SelectionSetNode,
} from 'graphql';
import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import * as api from './index';
import { schema } from './schema';

const documentsDir = new URL('./documents/', import.meta.url);
const sources = readdirSync(documentsDir)
  .filter((name) => name.endsWith('.graphql'))
  .map((name) => ({ name, document: parse(readFileSync(new URL(name, documentsDir), 'utf8')) }));
const all: DocumentNode = {
  kind: Kind.DOCUMENT,
  definitions: sources.flatMap((s) => s.document.definitions),
};
const operations = all.definitions.filter((d): d is OperationDefinitionNode => d.kind === Kind.OPERATION_DEFINITION);
const fragments = new Map(
  all.definitions
    .filter((d): d is FragmentDefinitionNode => d.kind === Kind.FRAGMENT_DEFINITION)
    .map((f) => [f.name.value, f]),
);

const constants = Object.entries(api as Record<string, unknown>) as [string, DocumentNode][];
const operationOf = (doc: DocumentNode): OperationDefinitionNode[] =>
  doc.definitions.filter((d): d is OperationDefinitionNode => d.kind === Kind.OPERATION_DEFINITION);

// The operations the backend knows, by kind; the names are sent as they are.
const QUERIES = [
  'ClassroomMe', 'ClassroomSchoolByCode', 'ClassroomSchoolByHost', 'ClassroomJoinLinkStatus', 'ClassroomMyDay',
  'ClassroomMyCardSummary', 'StudentSavedWorks', 'ClassroomRoomEntry', 'ClassroomSession', 'ClassroomBoardUiLevel',
  'ClassroomNetworkProbe', 'ClassroomRaisedHands', 'ClassroomSessionActivities', 'ClassroomQuizRun',
  'StudentChatMessages', 'StudentChatContacts', 'StudentMyGroup', 'StudentSessionBoard', 'StudentBoard',
  'StudentBoardTabs', 'StudentEnsureWorkspace', 'StudentBoardUploadUrl', 'StudentCompleteBoardUpload',
  'StudentImageQuota', 'ClassroomMyMathTemplates', 'ClassroomMySessionRecord', 'ClassroomSessionReviewItems',
  'ClassroomSessionReviewUrl', 'StudentSessionReview', 'ClassroomSessionRecord', 'ClassroomStudentSessionRecord',
  'ClassroomLobby', 'ClassroomRoster', 'ClassroomSessionCardSummary', 'StudentPastSessionBoards',
  'StudentSessionReviewSummary',
];
const MUTATIONS = [
  'ClassroomLogin', 'ClassroomCompleteFirstPassword', 'ClassroomResolveDeviceLimit', 'ClassroomLogout',
  'ClassroomRedeemJoinLink', 'ClassroomJoinSession', 'ClassroomJoinLobby', 'ClassroomLeaveLobby',
  'ClassroomLeaveSession', 'StudentReportClassView', 'ClassroomRaiseHand', 'ClassroomLowerHand', 'ClassroomPinHand',
  'ClassroomLeaveStage', 'ClassroomSendReaction', 'ClassroomReportSpeakTurn', 'ClassroomReportMicState',
  'ClassroomAnswerQuickCheck', 'ClassroomSaveQuizAnswer', 'ClassroomSubmitQuiz', 'StudentPostChatMessage',
  'StudentEditChatMessage', 'StudentRecallChatMessage', 'StudentEnterGroupRoom', 'StudentLeaveToMain',
  'StudentDeclineGroupInvite', 'StudentChooseGroup', 'StudentSubmitGroupWork', 'RaiseGroupHand', 'RequestPresent',
  'StudentReportSpeaking', 'StudentShareViewToken', 'StudentStartScreenShare', 'StudentStopScreenShare',
  'StudentMarkWorkDone', 'ClassroomSaveMathTemplate', 'ClassroomDeleteMathTemplate', 'ClassroomReportFocusState',
  'ClassroomAdmit', 'ClassroomEndSession',
];

describe('the documents against the schema', () => {
  it('all source files together are valid, with no unused or duplicate fragment and no duplicate operation', () => {
    expect(validate(schema, all).map((e) => e.message)).toEqual([]);
  });

  it.each(constants)('%s is valid on its own, carrying every fragment it spreads', (_name, doc) => {
    expect(validate(schema, doc).map((e) => e.message)).toEqual([]);
  });

  it('has exactly the known operations, each of its kind, each name once', () => {
    const byKind = (kind: 'query' | 'mutation') =>
      operations.filter((o) => o.operation === kind).map((o) => o.name?.value ?? '(anonymous)').sort();
    expect(byKind('query')).toEqual([...QUERIES].sort());
    expect(byKind('mutation')).toEqual([...MUTATIONS].sort());
    expect(operations.filter((o) => o.operation === 'subscription')).toEqual([]);
  });

  it('names its fragments as the answers are read', () => {
    expect([...fragments.keys()].sort()).toEqual(
      [
        'JoinTargetFields', 'ReviewSessionHeaderFields', 'ReviewIntervalFields', 'ReviewStudentRecordFields',
        'ClassroomQuizRunFields', 'ClassroomQuizRunDetailFields', 'ViewerFields', 'ClassroomLoginResult',
        'LessonFields', 'RoomPersonFields', 'ClassSessionFields', 'RoomTokenFields', 'StudentMyGroupFields',
        'LobbyEntryFields', 'SpeakTurnFields', 'BoardFields', 'MaterialTabFields', 'ChatMessageFields',
      ].sort(),
    );
  });

  it('sends the chosen device of ClassroomResolveDeviceLimit as signOutDeviceId', () => {
    const op = operations.find((o) => o.name?.value === 'ClassroomResolveDeviceLimit')!;
    const field = op.selectionSet.selections[0]!;
    expect(field.kind === Kind.FIELD && field.arguments?.map((a) => [a.name.value, a.value])).toEqual([
      ['ticket', expect.objectContaining({ kind: Kind.VARIABLE, name: expect.objectContaining({ value: 'ticket' }) })],
      ['signOutDeviceId', expect.objectContaining({ kind: Kind.VARIABLE, name: expect.objectContaining({ value: 'deviceId' }) })],
    ]);
  });
});

describe('the document constants', () => {
  it.each([
    ['BOARD', 'StudentBoard'],
    ['BOARD_TABS', 'StudentBoardTabs'],
    ['BOARD_UI_LEVEL', 'ClassroomBoardUiLevel'],
    ['CLASS_SESSION', 'ClassroomSession'],
    ['COMPLETE_BOARD_UPLOAD', 'StudentCompleteBoardUpload'],
    ['DELETE_MATH_TEMPLATE', 'ClassroomDeleteMathTemplate'],
    ['MARK_WORK_DONE', 'StudentMarkWorkDone'],
    ['MY_MATH_TEMPLATES', 'ClassroomMyMathTemplates'],
    ['MY_SESSION_RECORD', 'ClassroomMySessionRecord'],
    ['SAVE_MATH_TEMPLATE', 'ClassroomSaveMathTemplate'],
    ['SESSION_RECORD', 'ClassroomSessionRecord'],
    ['SESSION_REVIEW', 'StudentSessionReview'],
    ['SESSION_REVIEW_ITEMS', 'ClassroomSessionReviewItems'],
    ['SESSION_REVIEW_URL', 'ClassroomSessionReviewUrl'],
    ['STUDENT_SESSION_RECORD', 'ClassroomStudentSessionRecord'],
  ])('%s holds %s', (constant, operation) => {
    const doc = (api as Record<string, DocumentNode | undefined>)[constant];
    expect(doc && operationOf(doc).map((o) => o.name?.value)).toEqual([operation]);
  });

  it('cover every operation exactly once, one operation each', () => {
    const held = constants.flatMap(([, doc]) => operationOf(doc).map((o) => o.name?.value));
    expect(constants.every(([, doc]) => operationOf(doc).length === 1)).toBe(true);
    expect(held.sort()).toEqual([...QUERIES, ...MUTATIONS].sort());
  });
});

describe('the types the cache policies rely on', () => {
  const object = (name: string): GraphQLObjectType => {
    const type = schema.getType(name);
    if (!isObjectType(type)) throw new Error(`${name} is not an object type`);
    return type;
  };
  const typeOf = (type: string, field: string) => String(object(type).getFields()[field]?.type);

  it.each([
    ['School', 'code', 'String!'],
    ['MyDay', 'date', 'String!'],
    ['Device', 'id', 'ID!'],
    ['ClassSession', 'id', 'ID!'],
    ['Board', 'pages', '[BoardPage!]!'],
    ['RoomPerson', 'fullName', 'String!'],
    ['RoomPerson', 'givenName', 'String!'],
  ])('%s.%s is %s', (type, field, expected) => {
    expect(typeOf(type, field)).toBe(expected);
  });

  it('keeps Lesson and RoomEntry without an id, so neither is normalised by default', () => {
    expect(Object.keys(object('Lesson').getFields())).not.toContain('id');
    expect(Object.keys(object('RoomEntry').getFields())).not.toContain('id');
  });

  it('has ClassroomRoomEntry and ClassroomBoardUiLevel read the one roomEntry, whose answers the cache merges', () => {
    const roots = ['ClassroomRoomEntry', 'ClassroomBoardUiLevel'].map((name) => {
      const [field] = operations.find((o) => o.name?.value === name)!.selectionSet.selections;
      return field?.kind === Kind.FIELD ? field.name.value : null;
    });
    expect(roots).toEqual(['roomEntry', 'roomEntry']);
    expect(typeOf('Query', 'roomEntry')).toBe('RoomEntry');
  });

  // A keyed object written without its key field breaks the cache write, and
  // the session guard skips a ClassSession without its id.
  const KEYS: Record<string, string> = { School: 'code', MyDay: 'date', Device: 'id', ClassSession: 'id' };

  const selected = (set: SelectionSetNode, seen = new Set<string>()): string[] =>
    set.selections.flatMap((s) => {
      if (s.kind === Kind.FIELD) return [s.alias?.value ?? s.name.value];
      if (s.kind === Kind.INLINE_FRAGMENT) return selected(s.selectionSet, seen);
      if (seen.has(s.name.value)) return [];
      seen.add(s.name.value);
      const fragment = fragments.get(s.name.value);
      return fragment ? selected(fragment.selectionSet, seen) : [];
    });

  // Every field of all documents whose type is keyed: where, type, field, key selected.
  const keyedReads = (() => {
    const found: { where: string; type: string; field: string; hasKey: boolean }[] = [];
    const info = new TypeInfo(schema);
    for (const definition of all.definitions) {
      const where = 'name' in definition && definition.name ? definition.name.value : '?';
      visit(
        definition,
        visitWithTypeInfo(info, {
          Field(node) {
            const type = getNamedType(info.getType());
            const key = type && KEYS[type.name];
            if (key && node.selectionSet) {
              found.push({ where, type: type.name, field: node.name.value, hasKey: selected(node.selectionSet).includes(key) });
            }
            return undefined;
          },
        }),
      );
    }
    return found;
  })();

  it('selects the key field wherever a keyed type is read', () => {
    expect(new Set(keyedReads.map((r) => r.type))).toEqual(new Set(Object.keys(KEYS)));
    expect(keyedReads.filter((r) => !r.hasKey).map((r) => `${r.where}: ${r.field} (${r.type})`)).toEqual([]);
  });
});
