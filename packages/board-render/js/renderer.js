// The GPU board's renderer, as the render worker uses it: the module keeps
// the scene and its meshes and hands over command lists; this class owns the
// WebGL 2 context and carries them out. WebGPU is reported unavailable: the
// board asks for WebGL 2 on every engine it runs in.

import { GlResources } from './gl.js';
import { exportsOf, init, Scratch } from './module.js';

export { init };

const OP_END = 0;
const OP_ALLOC = 1;
const OP_UPLOAD_V = 2;
const OP_UPLOAD_I = 3;
const OP_DRAW = 4;
const OP_TEXTURE = 5;
const OP_UNIFORMS = 6;

// The largest vertex or index buffer the renderer asks WebGL for.
export const BUFFER_LIMIT = 1 << 30;

const LOG_LOST = '[board-render] mất GPU: ';
const LOG_ERROR = '[board-render] lỗi GPU: ';

const finiteOr = (v, d) => (Number.isFinite(v) ? v : d);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** The view a renderer draws with: zoom 0.05..64, scale 0.01..100, non-finite values replaced. */
export function clampView(x, y, zoom, scale, dot) {
  return {
    x: finiteOr(x, 0),
    y: finiteOr(y, 0),
    zoom: clamp(finiteOr(zoom, 1), 0.05, 64),
    scale: clamp(finiteOr(scale, 1), 0.01, 100),
    dot: finiteOr(dot, 1),
  };
}

/** An RGBA8 colour (red in the low byte) as a premultiplied vec4. */
function premul(rgba) {
  const a = ((rgba >>> 24) & 255) / 255;
  return [((rgba & 255) / 255) * a, (((rgba >>> 8) & 255) / 255) * a, (((rgba >>> 16) & 255) / 255) * a, a];
}

const asF32 = (a) => (a == null ? null : a instanceof Float32Array ? a : new Float32Array(a));
const asU32 = (a) => (a == null ? null : a instanceof Uint32Array ? a : new Uint32Array(a));
const asU8 = (a) => (a == null ? null : a instanceof Uint8Array ? a : new Uint8Array(a));

export class Renderer {
  static abi() {
    return exportsOf().renderer_abi();
  }

  static heap_live() {
    return exportsOf().br_heap_live();
  }

  static heap_peak() {
    return exportsOf().br_heap_peak();
  }

  /** Opens WebGL 2 on the canvas (WebGPU is never available here); rejects when it cannot. */
  static async create(canvas, preferWebGpu = false, msaa = true) {
    void preferWebGpu;
    const gl = canvas.getContext('webgl2', { antialias: !!msaa, alpha: true, premultipliedAlpha: true, stencil: true, depth: false, preserveDrawingBuffer: false });
    if (!gl) throw new Error('board-render: WebGL 2 không dùng được');
    return new Renderer(canvas, gl, !!msaa);
  }

  constructor(canvas, gl, msaa) {
    this.canvas = canvas;
    this.gl = gl;
    this.x = exportsOf();
    this.scene = this.x.br_new();
    this.scratch = new Scratch(this.x);
    this.res = new GlResources(gl, msaa);
    this.label = this.res.samples > 1 ? `webgl2 msaa${this.res.samples}` : 'webgl2';
    this.view = clampView(0, 0, 1, 1, 1);
    this.bg = [1, 1, 1, 1];
    this.grid = [0, 0, 0, 0];
    this.gridOn = false;
    this.textures = new Map();
    this.staticDirty = true;
    this.liveDirty = true;
    this.ok = true;
    this.lost = false;
    this.stencilRef = 0;
    // Passes drawn so far: a frame with only live changes draws no static pass.
    this.passes = { static: 0, frames: 0 };
    this.onLost = (e) => {
      e.preventDefault?.();
      this.lost = true;
      if (this.ok) console.error(`${LOG_LOST}context lost`);
      this.ok = false;
    };
    canvas.addEventListener?.('webglcontextlost', this.onLost);
    this.resize(canvas.width || 1, canvas.height || 1);
  }

  backend() {
    return this.label;
  }

  healthy() {
    return this.ok && !this.gl.isContextLost();
  }

  resize(width, height) {
    const w = Math.max(1, Math.floor(finiteOr(width, 1)));
    const h = Math.max(1, Math.floor(finiteOr(height, 1)));
    if (this.canvas.width !== w) this.canvas.width = w;
    if (this.canvas.height !== h) this.canvas.height = h;
    this.res.resize(w, h);
    this.staticDirty = true;
  }

  set_view(x, y, zoom, scale, dot) {
    const v = clampView(x, y, zoom, scale, dot);
    const o = this.view;
    if (v.x === o.x && v.y === o.y && v.zoom === o.zoom && v.scale === o.scale && v.dot === o.dot) return;
    this.view = v;
    this.staticDirty = true;
  }

  set_colors(bg, grid, gridOn) {
    const b = premul(bg >>> 0);
    const g = premul(grid >>> 0);
    if (b.join() === this.bg.join() && g.join() === this.grid.join() && !!gridOn === this.gridOn) return;
    this.bg = b;
    this.grid = g;
    this.gridOn = !!gridOn;
    this.staticDirty = true;
  }

  put(handle, kind, rgba, geometry, points, widthBytes) {
    this.dropTexture(handle);
    const pts = asF32(points);
    const ink = asU8(widthBytes);
    const g = this.scratch.put(0, asF32(geometry));
    const p = this.scratch.put(1, pts);
    const i = this.scratch.put(2, ink);
    this.x.br_put(this.scene, handle >>> 0, kind >>> 0, rgba >>> 0, g, p, pts ? pts.length : 0, i, ink ? ink.length : 0);
  }

  put_image(handle, pw, ph, x, y, w, h, rotation, pivotX, pivotY) {
    const max = this.gl.getParameter(this.gl.MAX_TEXTURE_SIZE);
    if (!(pw >= 1 && ph >= 1 && pw <= max && ph <= max && Number.isInteger(pw) && Number.isInteger(ph))) return false;
    if (!this.x.br_put_image(this.scene, handle >>> 0, pw, ph, x, y, w, h, finiteOr(rotation, 0), pivotX, pivotY)) return false;
    this.dropTexture(handle);
    const gl = this.gl;
    const tex = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, pw, ph);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    this.textures.set(handle >>> 0, { tex, w: pw, h: ph });
    return true;
  }

  /** A band of rows in straight alpha, premultiplied on the way in. */
  image_rows(handle, firstRow, bytes) {
    const t = this.textures.get(handle >>> 0);
    if (!t) return;
    const data = asU8(bytes);
    const rows = Math.min(Math.floor(data.length / (4 * t.w)), t.h - firstRow);
    if (!(rows > 0) || firstRow < 0) return;
    const gl = this.gl;
    gl.bindTexture(gl.TEXTURE_2D, t.tex);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, firstRow, t.w, rows, gl.RGBA, gl.UNSIGNED_BYTE, data.subarray(0, rows * 4 * t.w));
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    this.staticDirty = true;
  }

  dropTexture(handle) {
    const t = this.textures.get(handle >>> 0);
    if (!t) return;
    this.gl.deleteTexture(t.tex);
    this.textures.delete(handle >>> 0);
  }

  remove(handle) {
    this.dropTexture(handle);
    this.x.br_remove(this.scene, handle >>> 0);
  }

  clear() {
    for (const h of [...this.textures.keys()]) this.dropTexture(h);
    this.x.br_clear(this.scene);
  }

  set_order(handles) {
    const hs = asU32(handles);
    this.x.br_set_order(this.scene, this.scratch.put(3, hs), hs.length);
  }

  set_skip(handles) {
    const hs = asU32(handles);
    this.x.br_set_skip(this.scene, this.scratch.put(3, hs), hs.length);
  }

  set_xf(matrix, handles) {
    const m = asF32(matrix);
    const hs = asU32(handles) ?? new Uint32Array(0);
    const mp = m && m.length >= 6 ? this.scratch.put(0, m) : 0;
    this.x.br_set_xf(this.scene, mp, this.scratch.put(3, hs), hs.length);
  }

  begin_live() {
    this.x.br_begin_live(this.scene);
  }

  put_live(handle, kind, rgba, alpha, geometry, points, widthBytes) {
    const pts = asF32(points);
    const ink = asU8(widthBytes);
    const g = this.scratch.put(0, asF32(geometry));
    const p = this.scratch.put(1, pts);
    const i = this.scratch.put(2, ink);
    this.x.br_put_live(this.scene, handle >>> 0, kind >>> 0, rgba >>> 0, finiteOr(alpha, 1), g, p, pts ? pts.length : 0, i, ink ? ink.length : 0);
  }

  end_live() {
    this.x.br_end_live(this.scene);
  }

  compact_idle() {
    return this.x.br_compact_idle(this.scene) === 1;
  }

  last_draws() {
    return this.x.br_last_draws(this.scene);
  }

  /** Draws when something changed; true when a frame was drawn. */
  render() {
    const gl = this.gl;
    if (this.lost || gl.isContextLost()) {
      this.ok = false;
      throw new Error('mất thiết bị GPU');
    }
    const moduleDirty = this.x.br_dirty(this.scene);
    const staticDirty = this.staticDirty || (moduleDirty & 1) !== 0;
    if (!staticDirty && !this.liveDirty && moduleDirty === 0) return false;
    try {
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      if (staticDirty) this.staticPass();
      this.finalPass();
      if (staticDirty) this.passes.static++;
      this.passes.frames++;
    } catch (e) {
      this.fail(e);
      throw e;
    }
    const err = gl.getError();
    if (err !== gl.NO_ERROR && err !== gl.CONTEXT_LOST_WEBGL) this.fail(new Error(`WebGL 0x${err.toString(16)}`));
    this.staticDirty = false;
    this.liveDirty = false;
    return true;
  }

  fail(e) {
    if (this.ok) console.error(`${LOG_ERROR}${e?.message ?? e}`);
    this.ok = false;
  }

  viewUniforms(prog) {
    const gl = this.gl;
    const v = this.view;
    const k = v.zoom * v.scale;
    gl.uniform4f(prog.u.u_k, k, -v.x * k, -v.y * k, 0);
    gl.uniform4f(prog.u.u_screen, this.res.w, this.res.h, v.dot, this.gridOn ? 1 : 0);
  }

  /** A pass into `framebuffer` (null: the canvas) starts unblended, with a cleared stencil. */
  beginPass(framebuffer) {
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.viewport(0, 0, this.res.w, this.res.h);
    gl.disable(gl.BLEND);
    gl.disable(gl.STENCIL_TEST);
    gl.clearStencil(0);
    gl.clear(gl.STENCIL_BUFFER_BIT);
    this.stencilRef = 0;
  }

  staticPass() {
    const gl = this.gl;
    const res = this.res;
    this.beginPass(res.layer.draw);
    const bgp = res.background;
    gl.useProgram(bgp.p);
    this.viewUniforms(bgp);
    gl.uniform4fv(bgp.u.u_bg, this.bg);
    gl.uniform4fv(bgp.u.u_grid, this.grid);
    gl.bindVertexArray(null);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    this.run(this.x.br_static_pass(this.scene));
    res.resolve();
  }

  finalPass() {
    const gl = this.gl;
    const res = this.res;
    this.beginPass(null);
    gl.useProgram(res.blit.p);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, res.layer.tex);
    gl.uniform1i(res.blit.u.u_static, 0);
    gl.bindVertexArray(null);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    this.run(this.x.br_live_pass(this.scene));
  }

  /** Carries out one command list of the module. */
  run(ptr) {
    const gl = this.gl;
    const res = this.res;
    const buf = this.x.memory.buffer;
    const w = new Uint32Array(buf, ptr);
    const f = new Float32Array(buf, ptr);
    let solidReady = false;
    let texReady = false;
    for (let k = 0; ; ) {
      const op = w[k];
      if (op === OP_END) return;
      if (op === OP_ALLOC) {
        const t = res.targets[w[k + 1]];
        for (const n of [w[k + 2], w[k + 3]]) if (n > BUFFER_LIMIT) throw new Error(`bộ đệm GPU ${n} byte vượt giới hạn ${BUFFER_LIMIT}`);
        gl.bindVertexArray(null);
        gl.bindBuffer(gl.ARRAY_BUFFER, t.vbo);
        gl.bufferData(gl.ARRAY_BUFFER, w[k + 2], gl.DYNAMIC_DRAW);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, t.ibo);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, w[k + 3], gl.DYNAMIC_DRAW);
        k += 4;
      } else if (op === OP_UPLOAD_V || op === OP_UPLOAD_I) {
        const t = res.targets[w[k + 1]];
        const kind = op === OP_UPLOAD_V ? gl.ARRAY_BUFFER : gl.ELEMENT_ARRAY_BUFFER;
        gl.bindVertexArray(null);
        gl.bindBuffer(kind, op === OP_UPLOAD_V ? t.vbo : t.ibo);
        gl.bufferSubData(kind, w[k + 2], new Uint8Array(buf, w[k + 4], w[k + 3]));
        k += 5;
      } else if (op === OP_UNIFORMS) {
        res.uploadUniforms(new Float32Array(buf, w[k + 1], 8 * w[k + 2]));
        k += 3;
      } else if (op === OP_DRAW) {
        if (!solidReady) {
          gl.useProgram(res.solid.p);
          this.viewUniforms(res.solid);
          solidReady = true;
          texReady = false;
        }
        gl.uniform1i(res.solid.u.u_entry, res.entry(w[k + 5]));
        this.blend(w[k + 4], w[k + 6] === 1);
        gl.bindVertexArray(res.targets[w[k + 1]].vao);
        gl.drawElements(gl.TRIANGLES, w[k + 3], gl.UNSIGNED_INT, w[k + 2] * 4);
        k += 7;
      } else if (op === OP_TEXTURE) {
        const t = this.textures.get(w[k + 1]);
        if (t) {
          if (!texReady) {
            gl.useProgram(res.texture.p);
            this.viewUniforms(res.texture);
            gl.uniform1i(res.texture.u.u_tex, 0);
            texReady = true;
            solidReady = false;
          }
          gl.uniform1i(res.texture.u.u_entry, res.entry(w[k + 2]));
          const q = res.quad.data;
          const uv = [0, 0, 1, 0, 1, 1, 0, 1];
          for (let c = 0; c < 4; c++) {
            q[4 * c] = f[k + 3 + 2 * c];
            q[4 * c + 1] = f[k + 4 + 2 * c];
            q[4 * c + 2] = uv[2 * c];
            q[4 * c + 3] = uv[2 * c + 1];
          }
          gl.bindVertexArray(res.quad.vao);
          gl.bindBuffer(gl.ARRAY_BUFFER, res.quad.vbo);
          gl.bufferSubData(gl.ARRAY_BUFFER, 0, q);
          gl.activeTexture(gl.TEXTURE0);
          gl.bindTexture(gl.TEXTURE_2D, t.tex);
          this.blend(0, false);
          gl.drawArrays(gl.TRIANGLE_FAN, 0, 4);
        }
        k += 11;
      } else {
        throw new Error(`board-render: unknown command ${op}`);
      }
    }
  }

  /** Premultiplied over or multiply; with the stencil, each sample of one draw blends once. */
  blend(mode, once) {
    const gl = this.gl;
    gl.enable(gl.BLEND);
    if (mode === 1) gl.blendFuncSeparate(gl.DST_COLOR, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    else gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    if (!once) {
      gl.disable(gl.STENCIL_TEST);
      return;
    }
    if (this.stencilRef >= 255) {
      gl.disable(gl.STENCIL_TEST);
      gl.clear(gl.STENCIL_BUFFER_BIT);
      this.stencilRef = 0;
    }
    this.stencilRef++;
    gl.enable(gl.STENCIL_TEST);
    gl.stencilFunc(gl.NOTEQUAL, this.stencilRef, 0xff);
    gl.stencilOp(gl.KEEP, gl.KEEP, gl.REPLACE);
  }

  free() {
    this.canvas.removeEventListener?.('webglcontextlost', this.onLost);
    for (const h of [...this.textures.keys()]) this.dropTexture(h);
    this.scratch.free();
    this.x.br_drop(this.scene);
    this.res.dropLayer();
  }
}
