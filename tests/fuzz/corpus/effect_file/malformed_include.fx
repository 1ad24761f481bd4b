#include inc.glsl
