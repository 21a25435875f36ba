// @vitest-environment jsdom
// The six emoji in a message are the reactions' pictures, named for screen
// readers by the reaction's name; a message of emoji only is drawn large.
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MessageBody } from './ChatParts';
import { CHAT_EMOJI } from './emoji';

afterEach(cleanup);
const t = (key: string) => `«${key}»`;

describe('a message body', () => {
  it.each(CHAT_EMOJI.map((e) => [e.key, e.char, e.srKey] as const))('%s is drawn as its picture', (key, char, srKey) => {
    const { container } = render(<MessageBody body={`ok ${char} nhé`} t={t} />);
    const img = container.querySelector('img.emoji')!;
    expect([img.getAttribute('data-emoji'), img.getAttribute('alt')]).toEqual([key, `«${srKey}»`]);
    expect(container.textContent).toBe('ok  nhé');
  });

  it.each([
    ['\u{1F44D}\u{1F44F}', true, 2],
    ['\u{1F44D} hay', false, 1],
    ['không có', false, 0],
  ])('%s → large %s, %i pictures', (body, big, count) => {
    const { container } = render(<MessageBody body={body} t={t} />);
    expect([container.querySelector('.chat-body-big') !== null, container.querySelectorAll('img.emoji').length]).toEqual([big, count]);
  });
});
