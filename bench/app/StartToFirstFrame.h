#pragma once

// The program's start-up as the start-up benchmark times it: app_bench starts itself again with
// FIRST_FRAME_OPTION, and that process runs the application the way the program's headless shell does, up to
// the end of its first frame.

namespace appbench {

/// The first argument that makes app_bench the started program rather than the benchmark runner.
inline constexpr const char* FIRST_FRAME_OPTION = "--start-to-first-frame";

/// `app_bench --start-to-first-frame TIME_FILE`: reads the settings (ZELMAR_SETTINGS and the other
/// variables of the environment), sets up the folders of the generated bundle and of XDG_DATA_HOME and
/// XDG_CACHE_HOME, and runs framework::AppController over a framework::HeadlessHost with the application
/// object for one frame of 1/60 s, as `dashmoor-companion --headless --frames 1` does; once that frame is
/// drawn (glFinish), writes the monotonic clock's nanoseconds to TIME_FILE, then ends the run.
/// @return the process's exit status: 0, or 1 after printing why it failed.
int runStartToFirstFrame(int argc, char* argv[]);

} // namespace appbench
