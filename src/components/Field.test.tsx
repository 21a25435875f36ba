// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createInstance } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { initI18n } from '../i18n';
import { PasswordField, TextField } from './Field';

const i18n = initI18n(createInstance());
afterEach(() => cleanup());

describe('fields', () => {
  it('the eye shows and hides what was typed, named for what it does', () => {
    render(
      <I18nextProvider i18n={i18n}>
        <PasswordField label="Mật khẩu" value="bi-mat" onChange={() => {}} />
      </I18nextProvider>,
    );
    const input = screen.getByLabelText('Mật khẩu') as HTMLInputElement;
    expect(input.type).toBe('password');
    fireEvent.click(screen.getByRole('button', { name: 'Hiện mật khẩu' }));
    expect(input.type).toBe('text');
    fireEvent.click(screen.getByRole('button', { name: 'Ẩn mật khẩu' }));
    expect(input.type).toBe('password');
  });

  it.each<['error' | 'sending' | 'default', boolean, boolean]>([
    ['error', true, false],
    ['sending', false, true],
    ['default', false, false],
  ])('in state %s: invalid %s, disabled %s', (state, invalid, disabled) => {
    render(<TextField label="Tên" value="" onChange={() => {}} state={state} hint="Gợi ý" />);
    const input = screen.getByLabelText('Tên') as HTMLInputElement;
    expect(input.getAttribute('aria-invalid') === 'true').toBe(invalid);
    expect(input.disabled).toBe(disabled);
    expect(screen.getByText('Gợi ý').id).toBe(input.getAttribute('aria-describedby'));
  });

  it('a reserved hint line stays even when empty', () => {
    const { container } = render(<TextField label="Tên" value="" onChange={() => {}} reserveHint />);
    expect(container.querySelector('.app-field-hint[data-reserved]')).not.toBeNull();
  });
});
