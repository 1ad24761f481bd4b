// Position, texture coordinate and colour of scene sprites and particles (ptc).
#include "2d-transform.glsl"

attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec4 DT_DIFFUSE;
varying vec2 v_texCoord;
varying vec4 v_color;

void main() {
    v_texCoord = DT_TEX0;
    v_color = DT_DIFFUSE;
    gl_Position = transform2D(DT_POSITION);
}
