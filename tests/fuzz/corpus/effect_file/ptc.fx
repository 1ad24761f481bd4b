#ifdef COMMENT
    Position, texture coordinate and colour: scene sprites, nine-slice boxes and
    particle effects, which compute clip-space vertices on the processor and draw
    them through the render device with colours as four floats. The texel is
    multiplied by the vertex colour and blended over what is drawn. The callers set
    no ALPHA_FACTOR or COLOR_SATURATION, so this program reads neither.

    Matrix: see 2d-transform.glsl.
#endif

technique Default {
    pass P0 {
        VertexShader = ptc.vert;
        PixelShader = ptc.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = TRUE;
        BlendEquation = FUNC_ADD;
        BlendFuncSrc = SRC_ALPHA;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA;
    }
}
