import i18next from 'i18next';
import { describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';

const ensureCoreRuntime = vi.fn(() => Promise.resolve(null));
vi.mock('@moravine/classroom-kit/board/core/load', () => ({ ensureCoreRuntime }));

describe('the class part arriving', () => {
  it('starts the board core and adds the kit tables to the page texts as it arrives', async () => {
    initI18n(i18next);
    expect(i18next.hasResourceBundle('en', 'room')).toBe(false);
    const part = await import('./class-start');
    expect(ensureCoreRuntime).not.toHaveBeenCalled();
    part.startClassPart();
    expect(ensureCoreRuntime).toHaveBeenCalledTimes(1);
    for (const lang of ['vi', 'en']) for (const ns of ['room', 'records', 'review']) expect(i18next.hasResourceBundle(lang, ns)).toBe(true);
    expect(i18next.getFixedT('en', 'room')('leaveQ')).toBe('Leave class?');
  });
});
