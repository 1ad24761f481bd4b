#include "nested.glsl"
#include "inc.glsl"
