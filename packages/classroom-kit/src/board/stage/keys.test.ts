// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { typingTarget } from './keys';

const el = (html: string, pick = '#t') => {
  const host = document.createElement('div');
  host.innerHTML = html;
  document.body.append(host);
  return host.querySelector(pick);
};

describe('keys that go to typing', () => {
  it.each([
    ['a text input', '<input id="t">', true],
    ['a search field', '<input id="t" type="search">', true],
    ['a checkbox', '<input id="t" type="checkbox">', false],
    ['a text area', '<textarea id="t"></textarea>', true],
    ['a selector', '<select id="t"></select>', true],
    ['inside an editable block', '<div contenteditable="true"><span id="t">x</span></div>', true],
    ['inside a block made not editable', '<div contenteditable="false"><span id="t">x</span></div>', false],
    ['a text box role', '<div role="textbox"><b id="t">x</b></div>', true],
    ['the formula field', '<math-field><i id="t"></i></math-field>', true],
    ['the formula editor', '<div class="mathed"><i id="t"></i></div>', true],
    ['the chat', '<aside class="chat"><button id="t">Gửi</button></aside>', true],
    ['marked for typing', '<div data-typing><i id="t"></i></div>', true],
    ['a board button', '<div class="board"><button id="t">x</button></div>', false],
  ])('%s: %s', (_n, html, want) => {
    expect(typingTarget(el(html))).toBe(want);
  });

  it('is false for what is not an element', () => {
    expect([typingTarget(null), typingTarget(window), typingTarget(document.createTextNode('x'))]).toEqual([false, false, false]);
  });
});
