// The texel of BASEMAP under the 2D state's saturation and alpha factor.
precision mediump float;
#include "2d-color.glsl"

uniform sampler2D BASEMAP;
varying vec2 v_texCoord;

void main() {
    gl_FragColor = apply2DState(texture2D(BASEMAP, v_texCoord));
}
