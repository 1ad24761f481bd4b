/*
 * Converts alignment modes to and from JSON through one table of names. A name's index is the
 * mode's number, so the table must keep the enum's order.
 */
#include <cstdint>
#include <ecs/Align.h>
#include <iterator>
#include <lang/Log.h>

namespace {

/// The names of the modes, in mode order.
const char* const MODE_NAMES[] = {"top-left", "top",         "top-right", "left",        "middle",
                                  "right",    "bottom-left", "bottom",    "bottom-right"};

} // namespace

void util::JSONAccessors<ecs::Align::Mode>::get(const util::JSON& source, ecs::Align::Mode& value) {
    if (source.isNumber()) {
        value = static_cast<ecs::Align::Mode>(source.getInt());
        return;
    }
    const std::string& text = source.getString();
    // The match is exact, case included: "middle" sits at index 4 and reads as mode 4.
    for (std::int32_t mode = 0; mode < static_cast<std::int32_t>(std::size(MODE_NAMES)); ++mode) {
        if (text == MODE_NAMES[mode]) {
            value = static_cast<ecs::Align::Mode>(mode);
            return;
        }
    }
    lang::log::log("Align", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Invalid mode string \"%s\"", text.c_str());
    value = ecs::Align::Mode::TOP_LEFT;
}

void util::JSONAccessors<ecs::Align::Mode>::set(util::JSON& target, const ecs::Align::Mode& value) {
    // As unsigned, a negative mode becomes a huge number, so the one comparison below guards both
    // ends of the table.
    const auto mode = static_cast<std::uint32_t>(value);
    target = mode < std::size(MODE_NAMES) ? MODE_NAMES[mode] : "";
}
