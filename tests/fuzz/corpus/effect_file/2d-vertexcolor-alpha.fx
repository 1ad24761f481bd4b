#ifdef COMMENT
    Untextured 2D drawing with one colour per vertex, blended over what is drawn:
    the render context's translucent lines, rectangles and circles. Same programs
    as 2d-vertexcolor; only the blending differs.

    Matrix: see 2d-transform.glsl.
#endif

technique Default {
    pass P0 {
        VertexShader = 2d-vertexcolor.vert;
        PixelShader = 2d-vertexcolor.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = TRUE;
        BlendEquation = FUNC_ADD;
        BlendFuncSrc = SRC_ALPHA;
        BlendFuncDst = ONE_MINUS_SRC_ALPHA;
    }
}
