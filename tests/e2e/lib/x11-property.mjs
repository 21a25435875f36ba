// Writes a WINDOW-typed property on the root window, as a window manager
// does: xprop can only write it as a CARDINAL, which readers that ask for a
// WINDOW do not take. Speaks the X protocol itself over the display's
// socket, with the display's cookie from xauth.
import { connect } from 'node:net';
import { run } from './focus-monitoring.mjs';

const WINDOW_ATOM = 33; // predefined in the core protocol

const pad4 = (n) => (4 - (n % 4)) % 4;

function padded(text) {
  const b = Buffer.from(text, 'latin1');
  return Buffer.concat([b, Buffer.alloc(pad4(b.length))]);
}

// The display's socket and its MIT-MAGIC-COOKIE-1.
async function displayAccess() {
  const m = /^:(\d+)/.exec(process.env.DISPLAY ?? '');
  if (!m) throw new Error(`DISPLAY=${process.env.DISPLAY}: a local display is needed`);
  const line = (await run('xauth', ['list', process.env.DISPLAY])).split('\n').find((l) => l.includes('MIT-MAGIC-COOKIE-1'));
  const cookie = line ? Buffer.from(line.trim().split(/\s+/).at(-1), 'hex') : Buffer.alloc(0);
  return { path: `/tmp/.X11-unix/X${m[1]}`, cookie };
}

// A connection that hands out the bytes the server sent, n at a time.
function open(path) {
  return new Promise((ok, fail) => {
    const socket = connect(path);
    let buffered = Buffer.alloc(0);
    let want = null;
    const pump = () => {
      if (!want || buffered.length < want.n) return;
      const { n, done } = want;
      want = null;
      const out = buffered.subarray(0, n);
      buffered = buffered.subarray(n);
      done(out);
    };
    socket.on('data', (d) => {
      buffered = Buffer.concat([buffered, d]);
      pump();
    });
    socket.once('error', fail);
    socket.once('connect', () =>
      ok({
        write: (b) => socket.write(b),
        read: (n) =>
          new Promise((done, lost) => {
            want = { n, done };
            socket.once('close', () => lost(new Error('the X server closed the connection')));
            pump();
          }),
        close: () => socket.end(),
      }),
    );
  });
}

async function setup(x, cookie) {
  const name = padded('MIT-MAGIC-COOKIE-1');
  const head = Buffer.alloc(12);
  head.write('l', 0, 'latin1'); // little-endian from here on
  head.writeUInt16LE(11, 2);
  head.writeUInt16LE(0, 4);
  head.writeUInt16LE(cookie.length ? 18 : 0, 6);
  head.writeUInt16LE(cookie.length, 8);
  x.write(Buffer.concat(cookie.length ? [head, name, cookie, Buffer.alloc(pad4(cookie.length))] : [head]));
  const reply = await x.read(8);
  const rest = await x.read(reply.readUInt16LE(6) * 4);
  if (reply[0] !== 1) throw new Error(`the X server refused the connection: ${rest.subarray(0, reply[1]).toString('latin1')}`);
  // The first screen's root follows the vendor string and the pixmap formats.
  const vendorLength = rest.readUInt16LE(16);
  const formats = rest[21];
  return rest.readUInt32LE(32 + vendorLength + pad4(vendorLength) + 8 * formats);
}

async function internAtom(x, name) {
  const text = padded(name);
  const req = Buffer.alloc(8);
  req[0] = 16; // InternAtom
  req.writeUInt16LE(2 + text.length / 4, 2);
  req.writeUInt16LE(Buffer.byteLength(name, 'latin1'), 4);
  x.write(Buffer.concat([req, text]));
  const reply = await x.read(32);
  if (reply[0] !== 1) throw new Error(`InternAtom ${name} failed with error ${reply[1]}`);
  return reply.readUInt32LE(8);
}

/** Sets `name` on the root window to the one window `id` (0: None). */
export async function setRootWindowProperty(name, id) {
  const { path, cookie } = await displayAccess();
  const x = await open(path);
  try {
    const root = await setup(x, cookie);
    const property = await internAtom(x, name);
    const req = Buffer.alloc(28);
    req[0] = 18; // ChangeProperty, mode Replace
    req.writeUInt16LE(7, 2);
    req.writeUInt32LE(root, 4);
    req.writeUInt32LE(property, 8);
    req.writeUInt32LE(WINDOW_ATOM, 12);
    req[16] = 32;
    req.writeUInt32LE(1, 20);
    req.writeUInt32LE(id, 24);
    // GetInputFocus after it: its answer says the change was taken (or the error came first).
    const sync = Buffer.alloc(4);
    sync[0] = 43;
    sync.writeUInt16LE(1, 2);
    x.write(Buffer.concat([req, sync]));
    const reply = await x.read(32);
    if (reply[0] !== 1) throw new Error(`ChangeProperty ${name} failed with error ${reply[1]}`);
  } finally {
    x.close();
  }
}
