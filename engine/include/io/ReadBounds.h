#pragma once

#include <cstddef>

/// The most bytes that io::readInputFile() takes from a file of each kind of document, stated once for the
/// program, its tools and their tests. Each is far above what real data needs; a file above it is refused
/// unread, as damaged, rather than read into memory.
///
/// A file that a download of the program wrote is bounded by the cap that download already has, stated with
/// the download rather than here: an ad video of nimbl::ads::ContentCache by "videoReplyLimitBytes"
/// (nimbl::CloudSettings::videoReplyLimit()); a response kept by nimbl::CachedURLProtocol by the largest
/// body that net::HttpRequest::REPLY_LIMIT_SETTING allows, plus CACHED_RESPONSE_HEAD.
namespace io::bounds {

/// One mebibyte.
inline constexpr std::size_t MIB = std::size_t{1} << 20;

/// A settings file (--settings, $ZELMAR_SETTINGS), read by the program and by the local game server: a few
/// dozen keys.
inline constexpr std::size_t SETTINGS_FILE = 4 * MIB;
/// A scenario of the local game server: a few races, rankings and failures.
inline constexpr std::size_t SCENARIO = 16 * MIB;
/// The program's save file, "save.json": a handful of numbers and the karts scanned.
inline constexpr std::size_t SAVE_FILE = 4 * MIB;
/// The enciphered registry, "zelmar.registry".
inline constexpr std::size_t REGISTRY = 4 * MIB;
/// A JSON document of the application-data folder ("usersettings.json", "localnotifications.json").
inline constexpr std::size_t APP_DATA_JSON = 4 * MIB;
/// The compressed store of analytics events, whose writer caps it at 5 MB by default.
inline constexpr std::size_t ANALYTICS_STORE = 16 * MIB;
/// Any file of the application-data folder read without a kind of its own: the largest of the bounds above.
inline constexpr std::size_t APP_DATA_FILE = ANALYTICS_STORE;
/// A touch script (--touches): one touch per line.
inline constexpr std::size_t TOUCH_SCRIPT = 16 * MIB;
/// A run script (--script): waits, touches and captures, one per line.
inline constexpr std::size_t RUN_SCRIPT = 4 * MIB;
/// A desktop entry ("*.desktop") or a MIME list of the desktop ("mimeapps.list", "defaults.list",
/// "mimeinfo.cache"), read by the desktop launcher (pf::detail::SchemeHandlers): an entry is a few KiB, and
/// the cache of a desktop with thousands of programs tens of KiB.
inline constexpr std::size_t DESKTOP_ENTRY = 4 * MIB;
/// A frame file of the camera's frames folder (pf::Camera, "cameraFrames"). A frame of the largest size the
/// camera offers, 1920x1080, is 2 MB as an 8-bit PGM and under 17 MB as the largest PNG it can be, 16-bit
/// RGBA pixels stored without compression.
inline constexpr std::size_t CAMERA_FRAME = 32 * MIB;
/// What a response kept by nimbl::CachedURLProtocol holds beside its body: its URL and its header lines.
inline constexpr std::size_t CACHED_RESPONSE_HEAD = 4 * MIB;
/// An effect file or a GLSL source of a shader folder outside the bundle (an installed engine's shaders,
/// gr::Context::shaderPath() starting with "/"), and each file its "#include" lines name: the built-in
/// effects are a few KiB each.
inline constexpr std::size_t EFFECT_FILE = 4 * MIB;

} // namespace io::bounds
