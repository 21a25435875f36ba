// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { RoomLanguageProvider, useRoomT } from '@moravine/classroom-kit/i18n/index';
import { initI18n, useDayNames, useT } from './index';

afterEach(cleanup);

function AppText({ k, ...options }: { k: string; [v: string]: unknown }) {
  return <span data-testid={`app-${k}`}>{useT()(k, options)}</span>;
}
function RoomText({ k }: { k: string }) {
  return <span data-testid={`room-${k}`}>{useRoomT()(k)}</span>;
}

describe('initI18n', () => {
  it('starts in Vietnamese with the app table alone, and is safe to repeat', () => {
    const i18n = initI18n(createInstance());
    expect(i18n.language).toBe('vi');
    expect(i18n.t('crash.reload')).toBe('Tải lại');
    // The kit's tables travel with the class's code, not with the entry.
    for (const lang of ['vi', 'en']) for (const ns of ['room', 'records', 'review']) expect(i18n.hasResourceBundle(lang, ns)).toBe(false);
    const before = JSON.stringify(i18n.store.data);
    initI18n(i18n);
    expect(JSON.stringify(i18n.store.data)).toBe(before);
  });

  it('takes the kit tables when a kit screen first looks a text up', () => {
    const i18n = initI18n(createInstance());
    render(
      <I18nextProvider i18n={i18n}>
        <RoomLanguageProvider language="EN">
          <RoomText k="leaveQ" />
        </RoomLanguageProvider>
      </I18nextProvider>,
    );
    expect(screen.getByTestId('room-leaveQ').textContent).toBe('Leave class?');
    expect(i18n.getFixedT('vi', 'room')('retry')).toBe('Thử lại');
  });
});

describe('useT', () => {
  it('prefers the student variant of a key, else the plain key', () => {
    const i18n = initI18n(createInstance());
    i18n.addResources('vi', 'translation', { greet: 'Chào bạn', greet_student: 'Chào em', plain: 'Chỉ một' });
    render(
      <I18nextProvider i18n={i18n}>
        <AppText k="greet" />
        <AppText k="plain" />
      </I18nextProvider>,
    );
    expect(screen.getByTestId('app-greet').textContent).toBe('Chào em');
    expect(screen.getByTestId('app-plain').textContent).toBe('Chỉ một');
  });

  it('stays Vietnamese inside an English class while the kit speaks English', () => {
    const i18n = initI18n(createInstance());
    render(
      <I18nextProvider i18n={i18n}>
        <RoomLanguageProvider language="EN">
          <AppText k="retry" />
          <RoomText k="retry" />
        </RoomLanguageProvider>
      </I18nextProvider>,
    );
    expect(screen.getByTestId('app-retry').textContent).toBe('Thử lại');
    expect(screen.getByTestId('room-retry').textContent).toBe('Try again');
    expect(document.documentElement.getAttribute('lang')).toBe('en');
  });

  it('gives the day names from Sunday as a list', () => {
    const i18n = initI18n(createInstance());
    function Days() {
      return <span data-testid="days">{useDayNames().join('|')}</span>;
    }
    render(
      <I18nextProvider i18n={i18n}>
        <Days />
      </I18nextProvider>,
    );
    expect(screen.getByTestId('days').textContent).toBe('Chủ nhật|Thứ Hai|Thứ Ba|Thứ Tư|Thứ Năm|Thứ Sáu|Thứ Bảy');
  });
});
