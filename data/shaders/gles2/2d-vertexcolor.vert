// Untextured 2D vertices with a colour each (2d-vertexcolor, 2d-vertexcolor-alpha).
#include "2d-transform.glsl"

attribute vec4 DT_POSITION;
attribute vec4 DT_DIFFUSE;
varying vec4 v_color;

void main() {
    v_color = DT_DIFFUSE;
    gl_Position = transform2D(DT_POSITION);
}
