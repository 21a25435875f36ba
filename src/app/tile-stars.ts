// How many stars each tile of the room draws, from the session's stars as
// read: others' only while the class sees everyone's, the student's own
// unless stars are off.

export interface StarsRead {
  visibility: string;
  myCount: number;
  counts: readonly { accountId: string; count: number }[];
}

export function tileStarsOf(stars: StarsRead | null | undefined, viewerId: string): (accountId: string) => number {
  if (!stars) return () => 0;
  const counts = new Map(stars.counts.map((c) => [c.accountId, c.count]));
  return (id) => {
    if (id === viewerId) return stars.visibility === 'OFF' ? 0 : stars.myCount;
    return stars.visibility === 'ALL' ? (counts.get(id) ?? 0) : 0;
  };
}
