// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { REACTIONS, RX_FLOAT_MAX, RX_REMOVE_MS } from '../logic/reactions';
import type { Reaction } from '../room/props';
import { PICKER_LEAVE_MS, ReactionPicker, ReactionStream, StudentHandTool } from './RoomTools';

const say = (key: string, o?: Record<string, unknown>) => (o ? `${key}:${Object.values(o).join(',')}` : key);

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the hand button', () => {
  it('sends one press at a time, and a failure is told', async () => {
    let answer!: (ok: boolean) => void;
    const raise = vi.fn(() => new Promise((ok, no) => (answer = (v) => (v ? ok(true) : no(new Error('net'))))));
    const failed = vi.fn();
    render(<StudentHandTool up={false} t={say} tier={say} onRaise={raise} onLower={vi.fn()} onError={failed} />);
    const b = screen.getByRole('button', { name: 'raise' });
    fireEvent.click(b);
    fireEvent.click(b);
    expect(raise).toHaveBeenCalledTimes(1);
    await act(async () => answer(false));
    expect(failed).toHaveBeenCalledTimes(1);
    fireEvent.click(b);
    expect(raise).toHaveBeenCalledTimes(2);
  });

  it.each([
    [false, 'raise', 'false'],
    [true, 'hsHandUp', 'true'],
  ])('up %s: named %s, pressed %s', (up, name, pressed) => {
    render(<StudentHandTool up={up} t={say} tier={say} onRaise={vi.fn()} onLower={vi.fn()} onError={vi.fn()} />);
    expect(screen.getByRole('button', { name }).getAttribute('aria-pressed')).toBe(pressed);
  });
});

describe('the reaction picker', () => {
  const picker = () => {
    const picked: Reaction[] = [];
    render(<ReactionPicker offered={REACTIONS.slice(0, 4)} t={say} onPick={(r) => picked.push(r)} />);
    const button = screen.getByRole('button', { name: 'reactions' });
    const open = () => screen.queryByRole('group', { name: 'rxGroup' }) !== null;
    return { picked, button, open };
  };
  const mouse = { pointerType: 'mouse' };

  it('opens on hover, stays open on the click that follows, and closes a moment after the pointer left', async () => {
    const p = picker();
    fireEvent.pointerEnter(p.button.parentElement!, mouse);
    expect(p.open()).toBe(true);
    fireEvent.click(p.button);
    expect(p.open()).toBe(true);
    fireEvent.pointerLeave(p.button.parentElement!, mouse);
    await act(() => vi.advanceTimersByTimeAsync(PICKER_LEAVE_MS - 1));
    expect(p.open()).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(p.open()).toBe(false);
  });

  it('toggles on clicks, closes on Escape with focus back on the button, and on a press outside', () => {
    const p = picker();
    fireEvent.click(p.button);
    expect(screen.getAllByRole('button', { name: /^rxSend/ }).map((b) => b.getAttribute('aria-label'))).toEqual(['rxSend:rxLike', 'rxSend:rxClap', 'rxSend:rxLove', 'rxSend:rxHappy']);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(p.open()).toBe(false);
    expect(document.activeElement).toBe(p.button);
    fireEvent.click(p.button);
    fireEvent.pointerDown(document.body);
    expect(p.open()).toBe(false);
    fireEvent.click(p.button);
    fireEvent.click(screen.getByRole('button', { name: 'rxSend:rxClap' }));
    expect(p.picked).toEqual(['CLAP']);
    expect(p.open()).toBe(false);
  });
});

describe('the flying reactions', () => {
  const stream = (active: Map<string, Reaction>, stamps: Map<string, string>, off = false) => (
    <ReactionStream active={active} stamps={stamps} nameOf={(id) => (id === 'me' ? 'rxYou' : id)} t={say} off={off} />
  );
  const flights = () => document.querySelectorAll('.room-rx-flight').length;

  it('flies each new stamp once, at most the limit at once, each removed after its time', async () => {
    const active = new Map<string, Reaction>();
    const stamps = new Map<string, string>();
    for (let i = 0; i < RX_FLOAT_MAX + 4; i++) {
      active.set(`p${i}`, 'CLAP');
      stamps.set(`p${i}`, '1');
    }
    const { rerender } = render(stream(active, stamps));
    expect(flights()).toBe(RX_FLOAT_MAX);
    expect(document.querySelector('.room-rx-flight')!.getAttribute('data-from')).toBe('p4');
    // The same stamps again fly nothing; a new stamp of the same reaction flies again.
    rerender(stream(new Map(active), new Map(stamps)));
    expect(flights()).toBe(RX_FLOAT_MAX);
    await act(() => vi.advanceTimersByTimeAsync(RX_REMOVE_MS));
    expect(flights()).toBe(0);
    rerender(stream(active, new Map(stamps).set('p1', '2')));
    expect(flights()).toBe(1);
    expect(screen.getByText('rxPulseOne:p1,rxClap')).toBeTruthy();
  });

  it('flies nothing while off', () => {
    render(stream(new Map([['me', 'WOW']]), new Map([['me', 'own:1']]), true));
    expect(flights()).toBe(0);
  });
});
