// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { InBandPlace, RoomBands, type BandPlace } from './room-bands';

afterEach(cleanup);

describe('the room bands', () => {
  it.each<[string, BandPlace[], string[]]>([
    ['the rejoin band drawn before the join cue still comes after it', ['group', 'join'], ['join', 'group']],
    ['all three keep their order: the quiz resumed band before the join cue', ['group', 'join', 'quiz'], ['quiz', 'join', 'group']],
  ])('%s', (_n, drawn, order) => {
    render(
      <RoomBands>
        {drawn.map((p) => (
          <InBandPlace key={p} place={p}>
            <div data-band={p} />
          </InBandPlace>
        ))}
      </RoomBands>,
    );
    const bands = [...document.querySelectorAll('[data-part="room-bands"] [data-band]')].map((e) => e.getAttribute('data-band'));
    expect(bands).toEqual(order);
  });

  it('outside a room a band draws where it stands', () => {
    render(
      <InBandPlace place="group">
        <div data-band="group" />
      </InBandPlace>,
    );
    expect(document.querySelector('[data-band="group"]')).not.toBeNull();
  });
});
