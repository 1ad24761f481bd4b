// Textured 2D vertices without colours (2d-sprite, 2d-sprite-alpha).
#include "2d-transform.glsl"

attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 v_texCoord;

void main() {
    v_texCoord = DT_TEX0;
    gl_Position = transform2D(DT_POSITION);
}
