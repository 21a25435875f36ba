import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { checkTable, flatten } from '@moravine/classroom-kit/i18n/check';
import { vi } from './vi';

describe('app table', () => {
  it('has no empty text and every variant beside its plain key', () => {
    expect(checkTable('vi', flatten(vi))).toEqual([]);
  });

  it('lists the seven day names from Sunday', () => {
    expect(vi.dow).toHaveLength(7);
    expect(vi.dow[0]).toBe('Chủ nhật');
  });
});

// The class page and the app's parts write their words through the table:
// no Vietnamese text of their own outside comments.
describe('words in the table, not in the parts', () => {
  const VI = /[àáảãạăắằẳẵặâấầẩẫậèéẻẽẹêếềểễệìíỉĩịòóỏõọôốồổỗộơớờởỡợùúủũụưứừửữựỳýỷỹỵđ]/i;
  const code = (src: string) => src.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:])\/\/.*$/gm, '$1');
  for (const dir of ['src/app', 'src/components']) {
    it(`${dir}: no component writes a text of its own`, () => {
      const found = readdirSync(dir)
        .filter((f) => f.endsWith('.tsx') && !f.includes('.test.'))
        .flatMap((f) => code(readFileSync(join(dir, f), 'utf8')).split('\n').filter((l) => VI.test(l)).map((l) => `${f}: ${l.trim()}`));
      expect(found).toEqual([]);
    });
  }
});
