#pragma once

namespace console {

/// Registers the console's types in the host's component factory, in this order: "console::Console",
/// "console::OpenConsoleButton", "console::View", "console::Edit", "editor::ConsoleLogger" and
/// "console::ConsoleSystem".
///
/// Runs once, whoever calls it first. The console and the console logger call it when they are built, so
/// that the console's state machine finds its views by name; scene data that names a console type before
/// either exists calls it first. Main thread only.
void registerComponentTypes();

} // namespace console
