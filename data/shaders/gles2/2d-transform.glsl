// The matrix of every 2D and particle vertex shader in this folder.
//
// 2D vertices reach the GPU already in clip space: the batcher's quads, the render
// context's shapes, image quads, scene sprites, nine-slice boxes and particles are
// all mapped from pixels on the processor (x * 2 / width - 1, 1 - y * 2 / height).
// The vertex shaders still apply TOTALTM, the product projection * view * world
// that every 2D caller sets before its pass:
//
// - On screen, with the scene's camera entity at the identity transform and the
//   camera's default orthographic projection (the identity), TOTALTM is the
//   identity and the processor's clip-space positions pass unchanged.
// - While a render target is set, the context mirrors the projection in y (and
//   flips the winding order); TOTALTM carries that mirror, so that a texture drawn
//   into reads the right way up when it is sampled top row first.
// - The world matrix of a 2D batch (the 2D render state's transform) reaches the
//   batch's vertices.
//
// A camera moved or scaled away from the identity therefore moves the picture in
// clip units (2 units across the whole screen), not in pixels: cameras that show
// 2D layers stay at the origin. Passing the position through unchanged would draw
// into render targets upside down; reading PROJTM alone would drop the batch's
// world matrix.
uniform mat4 TOTALTM;

vec4 transform2D(vec4 position) {
    return TOTALTM * position;
}
