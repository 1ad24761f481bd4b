priority = 200;
sort = FrontToBack;
#define A
#ifdef A
technique T {
  #pragma B
  pass P {
    #ifdef B
    VertexShader = color.vert;
    #else
    VertexShader = none.vert;
    #endif
    PixelShader = color.frag;
    EnableBlending = TRUE;
  }
}
#endif
