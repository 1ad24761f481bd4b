technique T {
  pass P {
    PixelShader = p;
  }
}
