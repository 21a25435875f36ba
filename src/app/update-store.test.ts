import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStorage } from '../lib/fake-native';
import { isRoomPath } from './update';
import type { UpdateProgress } from './update-answers';
import { INITIAL_UPDATE, LATER_KEY, RESTART_WAIT_MS, createUpdateStore, type UpdateFields } from './update-store';

const offer = (version: string, forceUpdate = false) => ({
  status: 'UPDATE_AVAILABLE',
  currentVersion: '1.0.0',
  version,
  notes: null,
  forceUpdate,
});

function rig(start: Partial<UpdateFields> = {}, o: { later?: boolean } = {}) {
  const storage = fakeStorage(o.later ? { [LATER_KEY]: '1' } : {});
  const log = { warn: vi.fn(), error: vi.fn() };
  const updateCheck = vi.fn<() => Promise<unknown>>(async () => ({ status: 'NO_UPDATE', currentVersion: '1.0.0' }));
  const updateInstall = vi.fn<() => Promise<unknown>>(() => new Promise(() => {}));
  const store = createUpdateStore({ updateCheck, updateInstall, storage, console: log });
  store.setState(start);
  const fields = (): UpdateFields => {
    const { view, version, forced, downloaded, total, code } = store.getState();
    return { view, version, forced, downloaded, total, code };
  };
  return { store, storage, log, updateCheck, updateInstall, fields };
}

const failing = (what: string) => async () => {
  throw what;
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('check', () => {
  const ERR_11 = { view: 'error', version: '1.1.0', code: 'DOWNLOAD_FAILED' } as const;
  const SHOWN_11 = { view: 'available', version: '1.1.0', downloaded: 5, total: 9 } as const;
  it.each<[string, Partial<UpdateFields>, unknown, Partial<UpdateFields>, { later?: boolean }?]>([
    ['an offer shows', {}, offer('1.1.0'), { view: 'available', version: '1.1.0', forced: false }],
    ['a postponed offer stays hidden', {}, offer('1.1.0'), { view: 'hidden', version: null }, { later: true }],
    ['a forced offer ignores "later"', {}, offer('1.1.0', true), { view: 'available', version: '1.1.0', forced: true }, { later: true }],
    ['a newer version replaces the offer and its counters', SHOWN_11, offer('1.2.0'), { view: 'available', version: '1.2.0', downloaded: 0, total: null }],
    ['the same version keeps its error and retry', ERR_11, offer('1.1.0'), ERR_11],
    ['the same version only takes the new forced flag', ERR_11, offer('1.1.0', true), { ...ERR_11, forced: true }],
    ['another version clears the error', ERR_11, offer('1.2.0'), { view: 'available', version: '1.2.0', code: null }],
    ['nothing new hides an error', ERR_11, { status: 'NO_UPDATE', currentVersion: '1.0.0' }, { view: 'hidden', version: null, code: null }],
    ['a build without updater hides', SHOWN_11, { status: 'DISABLED' }, { view: 'hidden', version: null }],
    ['a failed check changes nothing', SHOWN_11, { status: 'ERROR', code: 'CHECK_FAILED' }, SHOWN_11],
    ['an answer of unknown shape changes nothing', SHOWN_11, { status: 'MAYBE' }, SHOWN_11],
  ])('%s', async (_, start, answer, want, o) => {
    const r = rig(start, o);
    r.updateCheck.mockResolvedValue(answer);
    await r.store.getState().check();
    expect(r.fields()).toEqual({ ...INITIAL_UPDATE, ...start, ...want });
  });

  it.each(['downloading', 'installing', 'done'] as const)('does not ask while %s', async (view) => {
    const r = rig({ view, version: '1.1.0' });
    await r.store.getState().check();
    expect(r.updateCheck).not.toHaveBeenCalled();
  });

  it('drops an answer that arrives once an install began', async () => {
    const r = rig();
    let answer!: (v: unknown) => void;
    r.updateCheck.mockReturnValue(new Promise((ok) => (answer = ok)));
    const checking = r.store.getState().check();
    r.store.getState().applyProgress({ phase: 'downloading', version: '1.1.0', downloaded: 1, total: 10, code: null });
    answer({ status: 'NO_UPDATE', currentVersion: '1.0.0' });
    await checking;
    expect(r.fields().view).toBe('downloading');
  });

  it('logs background failures to the console only', async () => {
    const r = rig();
    r.updateCheck.mockImplementation(failing('ipc gone'));
    await r.store.getState().check();
    r.updateCheck.mockResolvedValue({ status: 'ERROR', code: 'CHECK_FAILED' });
    await r.store.getState().check();
    expect(r.log.error).toHaveBeenCalledWith('[update] update_check hỏng ở tầng IPC', 'ipc gone');
    expect(r.log.warn).toHaveBeenCalledWith('[update] kiểm cập nhật hỏng', 'CHECK_FAILED');
    expect(r.fields()).toEqual(INITIAL_UPDATE);
  });

  it('offers again when session storage cannot be read', async () => {
    const r = rig({}, { later: true });
    r.storage.fail = true;
    r.updateCheck.mockResolvedValue(offer('1.1.0'));
    await r.store.getState().check();
    expect(r.fields().view).toBe('available');
  });
});

describe('install', () => {
  const OFFER = { view: 'available', version: '1.1.0', downloaded: 7, total: 9, code: 'DOWNLOAD_FAILED' } as const;
  it.each<[string, () => Promise<unknown>, Partial<UpdateFields>]>([
    ['a broken bridge is an install failure', failing('ipc gone'), { view: 'error', code: 'INSTALL_FAILED' }],
    ['a room keeps the offer', async () => ({ status: 'UPDATE_BLOCKED_IN_ROOM' }), { view: 'available', code: null }],
    ['an error shows with its code', async () => ({ status: 'ERROR', code: 'SIGNATURE_INVALID' }), { view: 'error', code: 'SIGNATURE_INVALID' }],
    ['installed is done', async () => ({ status: 'INSTALLED', version: '1.1.0' }), { view: 'done' }],
    ['another attempt running leaves its events to drive', async () => ({ status: 'ALREADY_INSTALLING' }), { view: 'downloading' }],
    ['nothing to install hides', async () => ({ status: 'NO_UPDATE' }), { view: 'hidden', version: null }],
    ['a build without updater hides', async () => ({ status: 'DISABLED' }), { view: 'hidden', version: null }],
    ['an answer of unknown shape is a failure', async () => 42, { view: 'error', code: 'INSTALL_FAILED' }],
  ])('%s', async (_, answer, want) => {
    const r = rig(OFFER);
    r.updateInstall.mockImplementation(answer);
    await r.store.getState().install();
    expect(r.fields()).toEqual({ ...INITIAL_UPDATE, ...OFFER, downloaded: 0, total: null, code: null, ...want });
  });

  it('starts downloading with cleared counters before the answer, and a second press does nothing', async () => {
    const r = rig(OFFER);
    void r.store.getState().install();
    expect(r.fields()).toEqual({ ...INITIAL_UPDATE, ...OFFER, view: 'downloading', downloaded: 0, total: null, code: null });
    await r.store.getState().install();
    expect(r.updateInstall).toHaveBeenCalledTimes(1);
  });
});

describe('applyProgress', () => {
  const p = (o: Partial<UpdateProgress>): UpdateProgress => ({ phase: 'checking', version: null, downloaded: 0, total: null, code: null, ...o });
  const START = { view: 'available', version: '1.1.0', code: 'DOWNLOAD_FAILED' } as const;
  it.each<[UpdateProgress, Partial<UpdateFields>]>([
    [p({ phase: 'checking' }), START],
    [p({ phase: 'downloading', version: '1.2.0', downloaded: 50, total: 200 }), { view: 'downloading', version: '1.2.0', downloaded: 50, total: 200 }],
    [p({ phase: 'downloading', downloaded: 50 }), { view: 'downloading', downloaded: 50, total: null }],
    [p({ phase: 'installing', downloaded: 9, total: 9 }), { view: 'installing' }],
    [p({ phase: 'success', version: '1.2.0' }), { view: 'done', version: '1.2.0' }],
    [p({ phase: 'error', code: 'SIGNATURE_INVALID' }), { view: 'error', code: 'SIGNATURE_INVALID' }],
    [p({ phase: 'error' }), { view: 'error', code: 'INSTALL_FAILED' }],
    [p({ phase: 'blocked', code: 'UPDATE_BLOCKED_IN_ROOM' }), { view: 'available', code: null }],
  ])('%o', (progress, want) => {
    const r = rig(START);
    r.store.getState().applyProgress(progress);
    expect(r.fields()).toEqual({ ...INITIAL_UPDATE, ...START, ...want });
  });
});

describe('later', () => {
  it('postpones an ordinary offer for the run, even when storage refuses', () => {
    for (const broken of [false, true]) {
      const r = rig({ view: 'error', version: '1.1.0', code: 'DOWNLOAD_FAILED' });
      r.storage.fail = broken;
      r.store.getState().later();
      expect(r.fields()).toMatchObject({ view: 'hidden', code: null });
      r.storage.fail = false;
      expect(r.storage.getItem(LATER_KEY)).toBe(broken ? null : '1');
    }
  });

  it('cannot postpone a forced release', () => {
    const r = rig({ view: 'available', version: '1.1.0', forced: true });
    r.store.getState().later();
    expect(r.fields().view).toBe('available');
    expect(r.storage.entries.size).toBe(0);
  });
});

describe('the restart after done', () => {
  it('turns into an error when the restart does not come, so checks run again', async () => {
    const r = rig({ view: 'available', version: '1.1.0' });
    r.store.getState().applyProgress({ phase: 'success', version: '1.1.0', downloaded: 0, total: null, code: null });
    await vi.advanceTimersByTimeAsync(RESTART_WAIT_MS - 1);
    await r.store.getState().check();
    expect(r.updateCheck).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(r.fields()).toMatchObject({ view: 'error', code: 'INSTALL_FAILED', version: '1.1.0' });
    expect(r.log.warn).toHaveBeenCalledTimes(1);
    await r.store.getState().check();
    expect(r.updateCheck).toHaveBeenCalledTimes(1);
  });

  it('gives a second "done" its whole wait', async () => {
    const r = rig({ view: 'available', version: '1.1.0' });
    r.updateInstall.mockResolvedValue({ status: 'INSTALLED', version: '1.1.0' });
    await r.store.getState().install();
    await vi.advanceTimersByTimeAsync(RESTART_WAIT_MS / 2);
    r.store.getState().applyProgress({ phase: 'error', version: null, downloaded: 0, total: null, code: 'INSTALL_FAILED' });
    await r.store.getState().install();
    await vi.advanceTimersByTimeAsync(RESTART_WAIT_MS - 1);
    expect(r.fields().view).toBe('done');
    await vi.advanceTimersByTimeAsync(1);
    expect(r.fields().view).toBe('error');
  });
});

describe('isRoomPath', () => {
  it.each([
    ['/lop/42', true],
    ['/lop/42/kiem-tra', true],
    ['lop/42', true],
    ['/x/lop/', true],
    ['/lop', false],
    ['/bai-da-luu', false],
    ['/flop/42', false],
    ['/', false],
  ])('%s -> %s', (path, want) => {
    expect(isRoomPath(path)).toBe(want);
  });
});
