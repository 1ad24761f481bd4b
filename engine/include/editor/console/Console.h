#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <string>
#include <vector>

namespace ecs {
class Entity;
}

namespace game {
class IFont;
}

namespace console {

/// The on-screen console: the most recent console text as a ring of numbered lines, and the parser that
/// runs a line typed into the entry field.
///
/// Text comes in through feed, from the console logger and the `log` command. Each line break starts a new
/// line, numbered from 1 and prefixed "[%5u] " with its number; two line breaks in a row count as one, and a
/// TAB becomes four blanks. The line text is appended to is the current line; every other line is complete.
/// The ring has 33 slots: numbered line n lives in slot n mod 33 once the ring is full, the unnumbered line
/// that exists before any numbered one counting as line 0.
///
/// ```
/// lang::Ptr<console::Console> console = new console::Console;
/// console->feed("> help\n", 0);   // lines(): "> help", "[    1] "
/// ```
///
/// When it attaches it loads the sheet "editor/ANIMATION_TOOL_GUI.dat" and the font
/// "editor/WINDOW_SMALL.dat" (registered as "WINDOW_SMALL") into the nearest ecs::ResourceScope, gives its
/// entity an ecs::StateMachine with the states "closed" (a console::OpenConsoleButton) and "open" (a
/// console::View), clears its lines and joins console::ConsoleSystem, which drives the views once per frame.
///
/// Created by name as "console::Console"; it has no properties. Main thread only: log records of other
/// threads reach it through editor::ConsoleLogger.
class Console : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"console::Console"};
    /// The number of ring slots.
    static constexpr std::uint32_t CAPACITY = 33;
    /// Runs one line typed into the entry field; the result is not used.
    using InputParser = lang::FastDelegate<int(const std::string&)>;

    /// The id of the console's font in the resource scope.
    static constexpr const char* FONT_ID = "WINDOW_SMALL";

    /// The console on `entity` or, failing that, on its nearest ancestor that has one; null when none has.
    static Console* findNearest(const ecs::Entity* entity);
    /// The console's font in the resource scope nearest to `entity`, or null.
    static game::IFont* findFont(const ecs::Entity* entity);

    /// One empty unnumbered line, line count 0, no input parser.
    Console();
    ~Console() override;

    lang::Identifier type() const override { return TYPE; }
    /// Loads the sheet and the font, builds the state machine and clears the lines (see above).
    void onAttach() override;
    /// Nothing: the state machine goes with the entity.
    void onDetach() override;

    /// Appends `text` from byte `pos` on (see above). Nothing happens when `pos` is at or past its end.
    /// @return the length of `text`.
    unsigned long feed(const std::string& text, unsigned long pos);
    /// Starts a new numbered line holding `text`, overwriting the oldest slot once the ring is full.
    void feedLine(const std::string& text);
    /// Back to one empty unnumbered line and line count 0.
    void feedClear();

    /// Stores the parser the entry field hands each entered line to.
    void setInputParser(const InputParser& parser) { m_inputParser = parser; }
    const InputParser& inputParser() const { return m_inputParser; }

    /// The ring slots (at most CAPACITY; fewer until the ring first fills).
    const std::vector<std::string>& lines() const { return m_lines; }
    /// The numbered lines made since construction or the last feedClear.
    std::uint32_t lineCount() const { return m_lineCount; }
    /// The slot of the current line.
    std::size_t currentSlot() const;
    /// The current line, to which text is appended.
    const std::string& currentLine() const { return m_lines[currentSlot()]; }

private:
    std::uint32_t m_lineCount = 0;
    std::uint32_t m_capacity = CAPACITY;
    std::vector<std::string> m_lines;
    InputParser m_inputParser;
};

} // namespace console
