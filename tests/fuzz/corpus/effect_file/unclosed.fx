technique Default {
  pass P0 { VertexShader = v; PixelShader = p; }
