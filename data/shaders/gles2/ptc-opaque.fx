#ifdef COMMENT
    Position, texture coordinate and colour without blending: the quads of scene
    sprites and nine-slice boxes whose tint and texels are all opaque, where
    blending would write the same pixels (see ptc). Same programs as ptc; only the
    blending differs.

    Matrix: see 2d-transform.glsl.
#endif

technique Default {
    pass P0 {
        VertexShader = ptc.vert;
        PixelShader = ptc.frag;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
        EnableDepthMask = FALSE;
        EnableBlending = FALSE;
    }
}
