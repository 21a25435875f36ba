// Small PDF files of coloured, labelled pages, for the demo school's
// materials and for the tests.

/**
 * A file of 960 × 540 pt pages (or `size`), each filled with its colour and
 * labelled in Helvetica (a standard font pdf.js draws from its own font
 * files). `padBytes` puts an image of that many bytes on the last page only,
 * in the middle of the file, so one page of a large file needs little of it.
 * `pagePad` adds that many bytes of comments to each page's drawing, so
 * that each page lies in ranges of its own.
 */
export function makePdf({ colors, size = [960, 540], padBytes = 0, pagePad = 0 }) {
  const objs = [];
  const add = (body) => objs.push(body) && objs.length;
  const catalog = add(null);
  const tree = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  const rows = Math.ceil(padBytes / 4096);
  const pad = padBytes > 0 ? add({ dict: `/Type /XObject /Subtype /Image /Width 4096 /Height ${rows} /ColorSpace /DeviceGray /BitsPerComponent 8`, data: Buffer.alloc(4096 * rows, 0x80) }) : 0;
  const kids = [];
  colors.forEach(([r, g, b], i) => {
    const last = i === colors.length - 1;
    const draw = `${r} ${g} ${b} rg 0 0 ${size[0]} ${size[1]} re f 0 0 0 rg BT /F1 48 Tf 40 40 Td (Trang ${i + 1}) Tj ET${last && pad ? ' q 10 0 0 10 0 0 cm /Im1 Do Q' : ''}`;
    const filler = `%${'x'.repeat(99)}\n`.repeat(Math.ceil(pagePad / 100));
    const content = add({ dict: '', data: Buffer.from(`${draw}\n${filler}`, 'latin1') });
    const xobj = last && pad ? ` /XObject << /Im1 ${pad} 0 R >>` : '';
    kids.push(add(`<< /Type /Page /Parent ${tree} 0 R /MediaBox [0 0 ${size[0]} ${size[1]}] /Resources << /Font << /F1 ${font} 0 R >>${xobj} >> /Contents ${content} 0 R >>`));
  });
  objs[catalog - 1] = `<< /Type /Catalog /Pages ${tree} 0 R >>`;
  objs[tree - 1] = `<< /Type /Pages /Count ${kids.length} /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] >>`;

  const parts = [Buffer.from('%PDF-1.7\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
  let at = parts[0].length;
  const offsets = [];
  objs.forEach((o, i) => {
    offsets.push(at);
    const chunk =
      typeof o === 'string'
        ? [Buffer.from(`${i + 1} 0 obj\n${o}\nendobj\n`, 'latin1')]
        : [Buffer.from(`${i + 1} 0 obj\n<< ${o.dict} /Length ${o.data.length} >>\nstream\n`, 'latin1'), o.data, Buffer.from('\nendstream\nendobj\n', 'latin1')];
    for (const c of chunk) {
      parts.push(c);
      at += c.length;
    }
  });
  const xref = [`xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`, ...offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`)].join('');
  parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objs.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${at}\n%%EOF\n`, 'latin1'));
  return Buffer.concat(parts);
}
