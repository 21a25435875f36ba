// @vitest-environment jsdom
// The saved-works screen against the test school server, behind the real router.

import { describe, expect, it } from 'vitest';
import { screen, waitFor } from '@testing-library/react';
import { openSignedIn } from './signed-in-rig';
import { control } from '../../test-server/src/testing/control';
import { useSpawnedSchool } from './school-rig';
import { SavedWorksScreen, savedWorksStatus } from './SavedWorksScreen';

const server = useSpawnedSchool();

function open(token: string) {
  openSignedIn({ server, token, path: '/bai-da-luu', screens: { SavedWorksScreen }, deviceKey: 'dev-saved-test' });
}

describe('saved works', () => {
  it('lists the work of lessons that are over, under the app bar with its entry marked', async () => {
    open('seed.an');
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(3), { timeout: 5000 });
    expect(screen.getByRole('link', { name: 'Bài đã lưu' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('link', { name: 'Lớp của tôi' }).getAttribute('aria-current')).toBeNull();
  });

  it('a failed read offers a retry that reads again', async () => {
    await control(server, 'fault', { kind: 'gql-refusal', operation: 'StudentSavedWorks', code: 'INTERNAL', message: 'hỏng', count: 1 });
    open('seed.an');
    await waitFor(() => expect(screen.getByText('Chưa tải được bài đã lưu')).toBeTruthy(), { timeout: 5000 });
    screen.getByRole('button', { name: 'Thử lại' }).click();
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(3), { timeout: 5000 });
  });

  it.each([
    [true, false, 'ready'],
    [true, true, 'ready'],
    [false, true, 'error'],
    [false, false, 'loading'],
  ] as const)('data %s, failed %s: %s', (data, failed, status) => {
    expect(savedWorksStatus(data, failed)).toBe(status);
  });
});
