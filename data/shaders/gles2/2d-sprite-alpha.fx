#ifdef COMMENT
    Textured 2D quads blended over what is drawn: images whose texture has alpha or
    that are drawn with a 2D alpha factor below 1. Same programs as 2d-sprite; only
    the blending differs.

    Matrix: see 2d-transform.glsl.
#endif

technique Default {
    pass P0 {
        VertexShader = 2d-sprite.vert;
        PixelShader = 2d-sprite.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = TRUE;
        BlendEquation = FUNC_ADD;
        BlendFuncSrc = SRC_ALPHA;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA;
    }
}
