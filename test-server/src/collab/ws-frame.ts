// A whole server-to-client WebSocket frame (final, binary, unmasked) in one
// buffer. A frame sent to every connection of a board is the same bytes for
// each of them, so it is built once and written as it is, instead of ws
// building a header per connection and writing header and payload apart.
// Only for connections without extensions: a compressed connection's frames
// differ per connection and go through ws.

const FIN_BINARY = 0x82;

export function binaryFrame(payload: Uint8Array): Buffer {
  const n = payload.byteLength;
  const head = n < 126 ? 2 : n < 65536 ? 4 : 10;
  const out = Buffer.allocUnsafe(head + n);
  out[0] = FIN_BINARY;
  if (n < 126) {
    out[1] = n;
  } else if (n < 65536) {
    out[1] = 126;
    out.writeUInt16BE(n, 2);
  } else {
    out[1] = 127;
    out.writeUInt32BE(Math.floor(n / 2 ** 32), 2);
    out.writeUInt32BE(n >>> 0, 6);
  }
  out.set(payload, head);
  return out;
}
