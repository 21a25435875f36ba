import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternalLink, setChatLinkOpener, setExternalLinkOpener } from './external-link';

const HREF = 'https://vi.wikipedia.org/wiki/Ph%C3%A2n_s%E1%BB%91';

afterEach(() => setExternalLinkOpener(null));

describe('openExternalLink', () => {
  it('leaves the click to the anchor without an opener', () => {
    const click = { preventDefault: vi.fn() };
    openExternalLink(click, HREF);
    expect(click.preventDefault).not.toHaveBeenCalled();
  });

  it.each([
    ['setExternalLinkOpener', setExternalLinkOpener],
    ['setChatLinkOpener', setChatLinkOpener],
  ])('hands the link to the opener set with %s instead', (_name, set) => {
    const opener = vi.fn();
    const click = { preventDefault: vi.fn() };
    set(opener);
    openExternalLink(click, HREF);
    expect(click.preventDefault).toHaveBeenCalledOnce();
    expect(opener).toHaveBeenCalledExactlyOnceWith(HREF);
  });

  it('stops using an opener once cleared', () => {
    const opener = vi.fn();
    setExternalLinkOpener(opener);
    setExternalLinkOpener(null);
    openExternalLink({ preventDefault: vi.fn() }, HREF);
    expect(opener).not.toHaveBeenCalled();
  });
});
