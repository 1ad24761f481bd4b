#ifdef COMMENT
    Untextured 2D drawing with one colour per vertex, opaque: the render context's
    lines, rectangles and circles when neither their colour nor the 2D alpha factor
    is translucent. The alpha variant is 2d-vertexcolor-alpha.

    Effect files have no comment syntax: text like this stands in a conditional
    section on a name that nothing defines, which the parser skips. Such text must
    not use the directive words of conditional sections as words of their own.

    Matrix: see 2d-transform.glsl, which every 2D and particle vertex shader of this
    folder includes.
#endif

technique Default {
    pass P0 {
        VertexShader = 2d-vertexcolor.vert;
        PixelShader = 2d-vertexcolor.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = FALSE;
    }
}
