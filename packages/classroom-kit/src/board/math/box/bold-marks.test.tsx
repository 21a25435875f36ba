import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { boldMarks } from './bold-marks';

describe('bold marks in a text', () => {
  it.each([
    ['<b>Ctrl+Enter</b> Xong', '<b>Ctrl+Enter</b> Xong'],
    ['Gõ <b>\\</b> tìm lệnh · <b>Tab</b>', 'Gõ <b>\\</b> tìm lệnh · <b>Tab</b>'],
    ['<i>x</i> & <b><img></b>', '&lt;i&gt;x&lt;/i&gt; &amp; <b>&lt;img&gt;</b>'],
  ])('%s', (text, html) => {
    expect(renderToStaticMarkup(<p>{boldMarks(text)}</p>)).toBe(`<p>${html}</p>`);
  });
});
