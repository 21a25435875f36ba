// The WebKitGTK window's own processes: what the client starts them with.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { startClient, waitFor } from '../lib/shell.mjs';

// The environment of the client's processes named `comm` (the kernel's
// 15-character name), in the client's process group.
function environsOf(client, comm) {
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^[0-9]+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const [, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(pgrp) !== client.pid || readFileSync(`/proc/${pid}/comm`, 'utf8').trim() !== comm) continue;
      out.push(readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

describe('the WebKitGTK window processes', () => {
  // GLib's type registration in the network process at times deadlocks
  // when its power-profile monitor connects to the system bus as it starts,
  // leaving the window blank for seconds: the engine gets no usable address.
  it('start the web engine with no system bus', async (t) => {
    const client = await startClient(t, { args: ['--window-backend=webkitgtk'] });
    await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'), { what: 'the page' });
    for (const comm of ['WebKitNetworkPr', 'WebKitWebProces']) {
      const envs = await waitFor(() => (environsOf(client, comm).length ? environsOf(client, comm) : null), { what: `a ${comm} process` });
      for (const env of envs) assert.ok(env.includes('DBUS_SYSTEM_BUS_ADDRESS=disabled:'), `${comm}: ${env.filter((e) => e.startsWith('DBUS')).join(' ')}`);
    }
  });

  // Through a software GL the engine's GPU painting is the CPU as well, and
  // the GL's compiled shaders stay in the web process; the user's own
  // setting of the switch stands.
  const CPU_PAINTING = 'WEBKIT_SKIA_ENABLE_CPU_RENDERING';
  for (const [what, env, expected] of [
    ['paints on the CPU through a software GL', { LIBGL_ALWAYS_SOFTWARE: '1' }, '1'],
    ["keeps the user's own painting switch", { LIBGL_ALWAYS_SOFTWARE: '1', [CPU_PAINTING]: '0' }, '0'],
  ]) {
    it(what, async (t) => {
      const client = await startClient(t, { args: ['--window-backend=webkitgtk'], env });
      await waitFor(() => client.evaluate('return document.readyState === "complete" && !!window.__WEFT_IPC__'), { what: 'the page' });
      const envs = await waitFor(() => (environsOf(client, 'WebKitWebProces').length ? environsOf(client, 'WebKitWebProces') : null), { what: 'a web process' });
      for (const e of envs) assert.ok(e.includes(`${CPU_PAINTING}=${expected}`), e.filter((v) => v.startsWith(CPU_PAINTING)).join(' ') || `no ${CPU_PAINTING}`);
    });
  }
});
