#ifdef COMMENT
    Textured 2D quads, opaque: images drawn through the 2D batcher when neither the
    texture format has alpha nor the 2D alpha factor is below 1. Image quads carry
    positions and texture coordinates but no vertex colours. The alpha variant is
    2d-sprite-alpha.

    Matrix: see 2d-transform.glsl.
#endif

technique Default {
    pass P0 {
        VertexShader = 2d-sprite.vert;
        PixelShader = 2d-sprite.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = FALSE;
    }
}
