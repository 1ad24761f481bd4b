// The vertex colour under the 2D state's saturation and alpha factor.
precision mediump float;
#include "2d-color.glsl"

varying vec4 v_color;

void main() {
    gl_FragColor = apply2DState(v_color);
}
