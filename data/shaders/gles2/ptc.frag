// The texel of BASEMAP tinted by the vertex colour.
precision mediump float;

uniform sampler2D BASEMAP;
varying vec2 v_texCoord;
varying vec4 v_color;

void main() {
    gl_FragColor = texture2D(BASEMAP, v_texCoord) * v_color;
}
