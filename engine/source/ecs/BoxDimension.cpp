#include <cstdio>
#include <ecs/BoxDimension.h>
#include <lang/Log.h>
#include <parsers/Parsers.h>

namespace {

/// A percentage: an integer directly followed by "%"; the rest of the text is not looked at.
const auto percentage = parsers::int_ << parsers::lit('%');

} // namespace

void util::JSONAccessors<ecs::BoxDimension>::get(const util::JSON& source, ecs::BoxDimension& value) {
    using Mode = ecs::BoxDimension::Mode;
    if (source.isNumber()) {
        value = {static_cast<double>(source.getFloat()), Mode::NUMBER};
        return;
    }
    const std::string& text = source.getString();
    if (text == "auto") {
        value = {};
        return;
    }
    parsers::ParseState state(text);
    state.quiet = true;
    const parsers::ParseResult<int> percent = percentage(state);
    if (percent.isLeft()) {
        lang::log::log("Layout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Invalid value \"%s\" for box dimension.", text.c_str());
        value = {};
        return;
    }
    value = {static_cast<double>(percent.right()), Mode::PERCENTAGE};
}

void util::JSONAccessors<ecs::BoxDimension>::set(util::JSON& target, const ecs::BoxDimension& value) {
    switch (value.mode) {
    case ecs::BoxDimension::Mode::NUMBER:
        target = value.value;
        break;
    case ecs::BoxDimension::Mode::PERCENTAGE: {
        // Room for the 309 digits of the largest double, a sign, "%" and the terminator.
        char text[320];
        std::snprintf(text, sizeof text, "%.0f%%", value.value);
        target = text;
        break;
    }
    default:
        target = "auto";
        break;
    }
}
