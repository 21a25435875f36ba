import { describe, expect, it } from 'vitest';
import { checkResultOf, installResultOf, progressOf } from './update-answers';

describe('reading the update service', () => {
  it.each<[unknown, unknown]>([
    [{ status: 'UPDATE_AVAILABLE', currentVersion: '1.0.0', version: '1.1.0', notes: 'x', forceUpdate: true }, { status: 'UPDATE_AVAILABLE', currentVersion: '1.0.0', version: '1.1.0', notes: 'x', forceUpdate: true }],
    // Only the boolean forces.
    [{ status: 'UPDATE_AVAILABLE', version: '1.1.0', forceUpdate: 'true' }, { status: 'UPDATE_AVAILABLE', currentVersion: '', version: '1.1.0', notes: null, forceUpdate: false }],
    [{ status: 'UPDATE_AVAILABLE', version: '' }, null],
    [{ status: 'ERROR', code: 'SOMETHING_NEW' }, { status: 'ERROR', code: 'CHECK_FAILED' }],
    [{ status: 'NO_UPDATE', currentVersion: '1.0.0' }, { status: 'NO_UPDATE', currentVersion: '1.0.0' }],
    [null, null],
    ['UPDATE_AVAILABLE', null],
  ])('check %o', (answer, want) => {
    expect(checkResultOf(answer)).toEqual(want);
  });

  it.each<[unknown, unknown]>([
    [{ status: 'ERROR', code: 'DOWNLOAD_FAILED' }, { status: 'ERROR', code: 'DOWNLOAD_FAILED' }],
    [{ status: 'ERROR' }, { status: 'ERROR', code: 'INSTALL_FAILED' }],
    [{ status: 'ALREADY_INSTALLING', extra: 1 }, { status: 'ALREADY_INSTALLING' }],
    [{ status: 'INSTALLED', version: '1.1.0' }, { status: 'INSTALLED', version: '1.1.0' }],
    [[], null],
  ])('install %o', (answer, want) => {
    expect(installResultOf(answer)).toEqual(want);
  });

  it.each<[unknown, unknown]>([
    [{ phase: 'downloading', version: '1.1.0', downloaded: 262144, total: null, code: null }, { phase: 'downloading', version: '1.1.0', downloaded: 262144, total: null, code: null }],
    [{ phase: 'error', code: 'SIGNATURE_INVALID' }, { phase: 'error', version: null, downloaded: 0, total: null, code: 'SIGNATURE_INVALID' }],
    [{ phase: 'downloading', downloaded: -1, total: Number.NaN }, { phase: 'downloading', version: null, downloaded: 0, total: null, code: null }],
    [{ phase: 'restarting' }, null],
    [{}, null],
  ])('progress %o', (payload, want) => {
    expect(progressOf(payload)).toEqual(want);
  });
});
