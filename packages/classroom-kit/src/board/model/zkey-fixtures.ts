// Pages of bare strokes with given z-keys, for the z-key tests.

import { ObjectType } from '../../generated/moravine/collab/v1/op_pb';
import { newPage, type BObject, type PageState } from './types';

export const obj = (id: string, zKey: string): BObject => ({ id, type: ObjectType.STROKE, groupId: '', zKey, props: { points: [] } });

export function pageWith(...keys: string[]): PageState {
  const p = newPage();
  keys.forEach((k, i) => p.objects.set(`o${i}`, obj(`o${i}`, k)));
  return p;
}

export const increasing = (keys: string[]): boolean => keys.every((k, i) => i === 0 || keys[i - 1]! < k);
