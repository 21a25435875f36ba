// The page cases shared with the test school server: for the shared ones,
// this client's applyToPage must end with the objects and text locks the
// server keeps.

import { readFileSync } from 'node:fs';
import { fromJson, type JsonValue } from '@bufbuild/protobuf';
import { describe, expect, it } from 'vitest';
import { BoardObjectSchema, OpSchema } from '../generated/moravine/collab/v1/op_pb';
import { applyToPage, fromProtoObject, newPage, toProtoObject, type BObject } from './model';

interface GoldenCase {
  name: string;
  shared?: boolean;
  before: { owner: string; object: JsonValue }[];
  locks?: Record<string, string>;
  locksAfter?: Record<string, string>;
  op: JsonValue;
  actor: { uid: string };
  after?: { owner: string; object: JsonValue }[];
}

const golden: { cases: GoldenCase[] } = JSON.parse(
  readFileSync(new URL('../../../../tests/golden/page-fold.json', import.meta.url), 'utf8'),
);
const shared = golden.cases.filter((c) => c.shared);

const byId = (objs: BObject[]) => [...objs].sort((x, y) => (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
const wire = (o: JsonValue) => fromProtoObject(fromJson(BoardObjectSchema, o));
// Through the wire and back: the kit's canonical form on both sides.
const norm = (o: BObject) => fromProtoObject(toProtoObject(o));

describe('golden page cases shared with the server', () => {
  it('has shared cases to run', () => {
    expect(shared.length).toBeGreaterThan(20);
  });

  it.each(shared.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const page = newPage(10);
    for (const o of c.before) {
      const obj = wire(o.object);
      page.objects.set(obj.id, obj);
    }
    page.locks = new Map(Object.entries(c.locks ?? {}));
    applyToPage(page, fromJson(OpSchema, c.op), c.actor.uid, 11);
    expect(byId([...page.objects.values()].map(norm))).toEqual(byId(c.after!.map((o) => wire(o.object))));
    expect(Object.fromEntries(page.locks)).toEqual(c.locksAfter ?? c.locks ?? {});
  });
});
