// The colour controls of the 2D render state, which the batcher sets at every flush.
uniform float ALPHA_FACTOR;     // global opacity, multiplies alpha
uniform float COLOR_SATURATION; // 1 keeps colours, 0 turns them grey

vec4 apply2DState(vec4 color) {
    float grey = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(mix(vec3(grey), color.rgb, COLOR_SATURATION), color.a * ALPHA_FACTOR);
}
