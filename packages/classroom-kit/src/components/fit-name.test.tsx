// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { FitName } from './fit-name';

// jsdom has no layout: each character is 8 px wide and the box is `box` wide.
let box = 0;
const watchers: Array<() => void> = [];
const saved = {
  client: Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth'),
  scroll: Object.getOwnPropertyDescriptor(Element.prototype, 'scrollWidth'),
  observer: globalThis.ResizeObserver,
};

beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => box });
  Object.defineProperty(Element.prototype, 'scrollWidth', {
    configurable: true,
    get(this: Element) {
      return (this.textContent ?? '').length * 8;
    },
  });
  globalThis.ResizeObserver = class {
    constructor(private fn: () => void) {}
    observe() {
      watchers.push(this.fn);
    }
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

afterAll(() => {
  if (saved.client) Object.defineProperty(HTMLElement.prototype, 'clientWidth', saved.client);
  if (saved.scroll) Object.defineProperty(Element.prototype, 'scrollWidth', saved.scroll);
  globalThis.ResizeObserver = saved.observer;
});

afterEach(() => {
  cleanup();
  watchers.length = 0;
});

const NAME = 'Nguyễn Thị Minh Anh'; // 19 characters: 152 px

function resize(width: number) {
  box = width;
  act(() => watchers.forEach((fn) => fn()));
}

describe('FitName', () => {
  it.each([
    [200, NAME, 'full'],
    [152, NAME, 'full'],
    [151, 'Nguyễn … Anh', 'short'],
  ])('in a %i px box shows %s', (width, text, state) => {
    box = width;
    render(<FitName name={NAME} />);
    const el = screen.getByTitle(NAME);
    expect(el.textContent).toBe(text);
    expect(el.dataset.state).toBe(state);
  });

  it('tries the full name again when the box gets wider, and not on its own redraws', () => {
    box = 100;
    render(<FitName name={NAME} />);
    const el = screen.getByTitle(NAME);
    expect(el.textContent).toBe('Nguyễn … Anh');
    resize(100);
    expect(el.textContent).toBe('Nguyễn … Anh');
    resize(300);
    expect(el.textContent).toBe(NAME);
    resize(120);
    expect(el.textContent).toBe('Nguyễn … Anh');
  });

  it('starts from the full name when the name changes', () => {
    box = 100;
    const { rerender } = render(<FitName name={NAME} />);
    rerender(<FitName name="Lê Na" />);
    expect(screen.getByTitle('Lê Na').textContent).toBe('Lê Na');
  });
});
