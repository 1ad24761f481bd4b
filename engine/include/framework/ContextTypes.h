#pragma once

namespace gr {
class Context;
}

namespace framework {

/// A display orientation in quarter turns: 0 portrait, 1 for 90 degrees, 2 for 180 (upside down), 3 for
/// 270. Same values as gr::Context::OrientationType, which takes its place once the render context exists.
using OrientationType = int;

/// A rendering platform: 0 "gles1", 1 "gles2", 2 "gl1", 3 "gl2", 4 "dx11", 5 "xna". Same values as
/// gr::Context::PlatformType, which takes its place once the render context exists.
using PlatformType = int;

} // namespace framework
