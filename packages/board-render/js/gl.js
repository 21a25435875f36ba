// The WebGL 2 resources of one renderer: programs, the vertex and index
// buffers of the static arena and the live list, the multisampled static
// layer resolved into a texture, and the per-draw uniform buffer.

import { backgroundFragment, blitFragment, screenVertex, solidFragment, solidVertex, textureFragment, textureVertex } from './shaders.js';

const MIB = 1 << 20;
// The largest per-draw uniform buffer the renderer makes.
export const UNIFORM_LIMIT = 256 * MIB;
export const ENTRY_BYTES = 32;

function compile(gl, type, src) {
  const s = gl.createShader(type);
  gl.shaderSource(s, src);
  gl.compileShader(s);
  if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(`shader: ${gl.getShaderInfoLog(s)}`);
  return s;
}

function program(gl, vs, fs, names) {
  const p = gl.createProgram();
  gl.attachShader(p, compile(gl, gl.VERTEX_SHADER, vs));
  gl.attachShader(p, compile(gl, gl.FRAGMENT_SHADER, fs));
  gl.bindAttribLocation(p, 0, 'a_pos');
  gl.bindAttribLocation(p, 1, names.includes('a_uv') ? 'a_uv' : 'a_col');
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(`program: ${gl.getProgramInfoLog(p)}`);
  const u = {};
  for (const n of names) if (n.startsWith('u_')) u[n] = gl.getUniformLocation(p, n);
  const block = gl.getUniformBlockIndex(p, 'Draws');
  if (block !== gl.INVALID_INDEX) gl.uniformBlockBinding(p, block, 0);
  return { p, u };
}

export class GlResources {
  constructor(gl, msaa) {
    this.gl = gl;
    // One window of entries is bound at a time: at most 64 KiB, as WebGL 2 allows.
    const block = Math.min(gl.getParameter(gl.MAX_UNIFORM_BLOCK_SIZE), 65536);
    this.windowEntries = Math.floor(block / ENTRY_BYTES);
    const align = gl.getParameter(gl.UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    const alignEntries = Math.max(1, Math.ceil(align / ENTRY_BYTES));
    this.stepEntries = Math.max(alignEntries, Math.floor(this.windowEntries / 2 / alignEntries) * alignEntries);
    this.samples = msaa ? Math.min(4, gl.getParameter(gl.MAX_SAMPLES)) : 0;
    const view = ['u_k', 'u_screen'];
    this.solid = program(gl, solidVertex(this.windowEntries), solidFragment, [...view, 'u_entry', 'a_col']);
    this.texture = program(gl, textureVertex(this.windowEntries), textureFragment, [...view, 'u_entry', 'u_tex', 'a_uv']);
    this.background = program(gl, screenVertex, backgroundFragment, [...view, 'u_bg', 'u_grid']);
    this.blit = program(gl, screenVertex, blitFragment, ['u_static']);
    this.targets = [this.target(), this.target()];
    this.quad = this.quadBuffer();
    this.ubo = gl.createBuffer();
    this.uboBytes = 0;
    this.boundBase = -1;
    this.growUniforms(1);
    this.w = 0;
    this.h = 0;
    this.layer = null;
  }

  target() {
    const gl = this.gl;
    const vao = gl.createVertexArray();
    const vbo = gl.createBuffer();
    const ibo = gl.createBuffer();
    gl.bindVertexArray(vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, vbo);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 12, 0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 12, 8);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ibo);
    gl.bindVertexArray(null);
    return { vao, vbo, ibo };
  }

  quadBuffer() {
    const gl = this.gl;
    const vao = gl.createVertexArray();
    const vbo = gl.createBuffer();
    gl.bindVertexArray(vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, vbo);
    gl.bufferData(gl.ARRAY_BUFFER, 64, gl.DYNAMIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
    gl.bindVertexArray(null);
    return { vao, vbo, data: new Float32Array(16) };
  }

  /** Room for n entries: 1.25 × the need rounded up to whole MiB, at least 1 MiB, plus one window. */
  growUniforms(n) {
    const need = n * ENTRY_BYTES;
    const want = Math.max(MIB, Math.ceil((1.25 * need) / MIB) * MIB);
    if (need + this.windowEntries * ENTRY_BYTES > UNIFORM_LIMIT) throw new Error('bộ đệm uniform vượt giới hạn');
    if (this.uboBytes >= need + this.windowEntries * ENTRY_BYTES) return;
    const gl = this.gl;
    this.uboBytes = Math.min(UNIFORM_LIMIT, Math.max(want, need + this.windowEntries * ENTRY_BYTES));
    gl.bindBuffer(gl.UNIFORM_BUFFER, this.ubo);
    gl.bufferData(gl.UNIFORM_BUFFER, this.uboBytes, gl.DYNAMIC_DRAW);
    // Entry 0 (identity, opacity 1) serves the static pass.
    gl.bufferSubData(gl.UNIFORM_BUFFER, 0, new Float32Array([1, 0, 0, 1, 0, 0, 1, 0]));
    this.boundBase = -1;
  }

  uploadUniforms(data) {
    const gl = this.gl;
    this.growUniforms(data.length / 8);
    gl.bindBuffer(gl.UNIFORM_BUFFER, this.ubo);
    gl.bufferSubData(gl.UNIFORM_BUFFER, 0, data);
  }

  /** Binds the window holding the entry; returns its index inside the window. */
  entry(e) {
    const base = e < this.windowEntries ? 0 : Math.floor(e / this.stepEntries) * this.stepEntries;
    if (base !== this.boundBase) {
      this.gl.bindBufferRange(this.gl.UNIFORM_BUFFER, 0, this.ubo, base * ENTRY_BYTES, this.windowEntries * ENTRY_BYTES);
      this.boundBase = base;
    }
    return e - base;
  }

  /** The static layer at the surface size: multisampled colour and stencil, resolved into a texture. */
  resize(w, h) {
    if (w === this.w && h === this.h && this.layer) return;
    const gl = this.gl;
    this.dropLayer();
    this.w = w;
    this.h = h;
    const tex = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, w, h);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    const resolved = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, resolved);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    const stencil = gl.createRenderbuffer();
    gl.bindRenderbuffer(gl.RENDERBUFFER, stencil);
    let color = null;
    let draw = resolved;
    if (this.samples > 1) {
      gl.renderbufferStorageMultisample(gl.RENDERBUFFER, this.samples, gl.DEPTH24_STENCIL8, w, h);
      color = gl.createRenderbuffer();
      gl.bindRenderbuffer(gl.RENDERBUFFER, color);
      gl.renderbufferStorageMultisample(gl.RENDERBUFFER, this.samples, gl.RGBA8, w, h);
      draw = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, draw);
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, color);
    } else {
      gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH24_STENCIL8, w, h);
    }
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_STENCIL_ATTACHMENT, gl.RENDERBUFFER, stencil);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    this.layer = { tex, resolved, draw, color, stencil };
  }

  dropLayer() {
    const l = this.layer;
    if (!l) return;
    const gl = this.gl;
    gl.deleteTexture(l.tex);
    gl.deleteFramebuffer(l.resolved);
    if (l.draw !== l.resolved) gl.deleteFramebuffer(l.draw);
    if (l.color) gl.deleteRenderbuffer(l.color);
    gl.deleteRenderbuffer(l.stencil);
    this.layer = null;
  }

  /** The multisampled layer copied into its texture. */
  resolve() {
    const gl = this.gl;
    const l = this.layer;
    if (l.draw === l.resolved) return;
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, l.draw);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, l.resolved);
    gl.blitFramebuffer(0, 0, this.w, this.h, 0, 0, this.w, this.h, gl.COLOR_BUFFER_BIT, gl.NEAREST);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
  }
}
