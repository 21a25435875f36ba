// What a lesson's media tabs reach outside the school, served by this server
// instead: a small stand-in of the video service's frame player script (the
// part of its surface the student's player uses, on a clock of its own), two
// web pages linking to each other, and a generated audio file put in the
// object store, read through the usual expiring signed addresses.

import type { ServerResponse } from 'node:http';
import { HttpError, optNum, optStr, sendJson } from '../http-util';
import { putSchoolFile } from '../storage/control';
import { signedGetUrl } from '../storage/signing';
import type { World } from '../world';

export const STAND_IN_PATH = '/__test/stand-ins/';

/**
 * The player surface: `YT.Player(el, {videoId, events})` with playVideo,
 * pauseVideo, seekTo, getCurrentTime, getDuration, getPlayerState, setVolume,
 * mute, unMute, getIframe and destroy. A video id starting with "broken"
 * fails with an error; "silent" never gets ready. Every video lasts
 * `window.__standInVideoMs` (10 minutes unless set).
 */
const VIDEO_API = `(() => {
  const players = [];
  class Player {
    constructor(el, o) {
      this.o = o; this.state = -1; this.base = 0; this.since = 0; this.volume = 100; this.muted = false;
      this.frame = document.createElement('iframe');
      this.frame.setAttribute('data-stand-in-video', o.videoId);
      this.frame.setAttribute('srcdoc', '<body style="margin:0;background:#222"></body>');
      el.replaceWith(this.frame);
      players.push(this);
      const ev = o.events || {};
      setTimeout(() => {
        if (this.gone) return;
        if (String(o.videoId).startsWith('broken')) return ev.onError && ev.onError({ data: 100 });
        if (String(o.videoId).startsWith('silent')) return;
        this.ready = true; this.state = 5;
        ev.onReady && ev.onReady({ target: this });
      }, 0);
    }
    fire() { const ev = this.o.events || {}; ev.onStateChange && ev.onStateChange({ target: this, data: this.state }); }
    now() { return performance.now(); }
    length() { return window.__standInVideoMs || 600000; }
    getCurrentTime() {
      const ms = this.state === 1 ? this.base + (this.now() - this.since) : this.base;
      return Math.min(ms, this.length()) / 1000;
    }
    getDuration() { return this.ready ? this.length() / 1000 : 0; }
    getPlayerState() { if (this.state === 1 && this.getCurrentTime() * 1000 >= this.length()) this.state = 0; return this.state; }
    playVideo() { if (this.state === 1) return; this.since = this.now(); this.state = 1; this.fire(); }
    pauseVideo() { this.base = this.getCurrentTime() * 1000; this.state = 2; this.fire(); }
    seekTo(s) { this.base = Math.max(0, s * 1000); this.since = this.now(); }
    setVolume(v) { this.volume = v; }
    mute() { this.muted = true; }
    unMute() { this.muted = false; }
    getIframe() { return this.frame; }
    destroy() { this.gone = true; this.frame.remove(); }
  }
  window.YT = { Player, PlayerState: { PLAYING: 1, PAUSED: 2, BUFFERING: 3, ENDED: 0 }, __players: players };
  if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
})();
`;

const page = (title: string, other: string) =>
  `<!doctype html><html lang="vi"><head><meta charset="utf-8"><title>${title}</title></head>` +
  `<body><h1 data-stand-in-page="${title}">${title}</h1><a href="${other}">Trang khác</a></body></html>`;

const PAGES: Record<string, string> = {
  'page.html': page('Trang bài học', 'page-2.html'),
  'page-2.html': page('Trang khác', 'page.html'),
};

/** A silent mono 8 kHz WAV of the given length. */
export function standInWav(seconds: number): Buffer {
  const rate = 8_000;
  const samples = Math.max(1, Math.round(seconds * rate));
  const b = Buffer.alloc(44 + samples * 2);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + samples * 2, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(samples * 2, 40);
  return b;
}

function send(res: ServerResponse, type: string, body: string): void {
  res.writeHead(200, { 'Content-Type': `${type}; charset=utf-8`, 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store' });
  res.end(body);
}

/** `parts` after "stand-ins": the script, a page, or (POST) the audio file put in the store. False for other routes. */
export function handleStandIns(env: { world: World; now: number; baseUrl: string }, method: string, name: string | undefined, body: Record<string, unknown>, res: ServerResponse): boolean {
  if (method === 'GET' && name === 'video-api.js') {
    send(res, 'text/javascript', VIDEO_API);
    return true;
  }
  if (method === 'GET' && name !== undefined && PAGES[name]) {
    send(res, 'text/html', PAGES[name]);
    return true;
  }
  if (method === 'POST' && name === 'audio') {
    const id = optStr(body.id, 'id') ?? 'am-thanh-bai-hoc';
    const seconds = optNum(body.seconds, 'seconds') ?? 120;
    if (!(seconds > 0 && seconds <= 3_600)) throw new HttpError(400, 'seconds must be from 0 to 3600');
    putSchoolFile(env.world, id, 'audio/wav', standInWav(seconds), env.now);
    sendJson(res, 200, { id, url: signedGetUrl(env.baseUrl, id, env.now) });
    return true;
  }
  return false;
}
