// GLSL ES 3.00 programs of the GPU board: solid meshes, textures, the page
// background with its dot grid, and the blit of the cached static layer.
// Each per-draw entry is two vec4s: (a, b, c, d) and (e, f, opacity, -).

const VIEW = `
uniform vec4 u_k;       // px per unit, offset x, offset y, -
uniform vec4 u_screen;  // width px, height px, dot radius px, grid on
`;

const draws = (entries) => `
layout(std140) uniform Draws { vec4 u_d[${2 * entries}]; };
uniform int u_entry;
vec2 toClip(vec2 p, out float opacity) {
  vec4 m0 = u_d[2 * u_entry];
  vec4 m1 = u_d[2 * u_entry + 1];
  opacity = m1.z;
  vec2 q = vec2(m0.x * p.x + m0.z * p.y + m1.x, m0.y * p.x + m0.w * p.y + m1.y);
  vec2 px = q * u_k.x + u_k.yz;
  return vec2(px.x / u_screen.x * 2.0 - 1.0, 1.0 - px.y / u_screen.y * 2.0);
}
`;

export const solidVertex = (entries) => `#version 300 es
precision highp float;
precision highp int;
${VIEW}${draws(entries)}
in vec2 a_pos;
in vec4 a_col;
out vec4 v_col;
void main() {
  float opacity;
  gl_Position = vec4(toClip(a_pos, opacity), 0.0, 1.0);
  float a = a_col.a * opacity;
  v_col = vec4(a_col.rgb * a, a);
}
`;

export const solidFragment = `#version 300 es
precision mediump float;
in vec4 v_col;
out vec4 o;
void main() { o = v_col; }
`;

export const textureVertex = (entries) => `#version 300 es
precision highp float;
precision highp int;
${VIEW}${draws(entries)}
in vec2 a_pos;
in vec2 a_uv;
out vec2 v_uv;
out float v_opacity;
void main() {
  float opacity;
  gl_Position = vec4(toClip(a_pos, opacity), 0.0, 1.0);
  v_uv = a_uv;
  v_opacity = opacity;
}
`;

export const textureFragment = `#version 300 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 v_uv;
in float v_opacity;
out vec4 o;
void main() { o = texture(u_tex, v_uv) * v_opacity; }
`;

// One triangle over the whole target.
export const screenVertex = `#version 300 es
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
`;

export const backgroundFragment = `#version 300 es
precision highp float;
${VIEW}
uniform vec4 u_bg;
uniform vec4 u_grid;
out vec4 o;
void main() {
  vec4 c = u_bg;
  if (u_screen.w > 0.5) {
    vec2 px = vec2(gl_FragCoord.x, u_screen.y - gl_FragCoord.y);
    vec2 b = (px - u_k.yz) / u_k.x;
    if (b.x >= 0.0 && b.x <= 1600.0 && b.y >= 0.0 && b.y <= 900.0) {
      vec2 centre = floor(b / 64.0) * 64.0 + 32.0;
      float d = length(b - centre) * u_k.x;
      float cover = clamp(u_screen.z - d + 0.5, 0.0, 1.0);
      c = u_grid * cover + c * (1.0 - u_grid.a * cover);
    }
  }
  o = c;
}
`;

export const blitFragment = `#version 300 es
precision highp float;
uniform sampler2D u_static;
out vec4 o;
void main() { o = texelFetch(u_static, ivec2(gl_FragCoord.xy), 0); }
`;
