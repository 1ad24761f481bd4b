/*
 * Checks how an Align::Mode travels to and from JSON, by way of the helpers read and written. The
 * nine modes count from 0 to 8 row by row, are written as names, and can be read from a name or a
 * number. The edges are pinned too: values outside the nine, an unknown name, and types that are
 * neither string nor number.
 */
#include <ecs/Align.h>
#include <gtest/gtest.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>

namespace {

using ecs::Align;
using support::read;
using support::written;

TEST(AlignTest, ModesReadFromTheirNamesOrNumbers) {
    const char* names[] = {"top-left", "top",         "top-right", "left",        "middle",
                           "right",    "bottom-left", "bottom",    "bottom-right"};
    for (int mode = 0; mode < 9; ++mode) {
        const std::string name = std::string("\"") + names[mode] + "\"";
        EXPECT_EQ(read<Align::Mode>(name), static_cast<Align::Mode>(mode)) << name;
        EXPECT_EQ(written(static_cast<Align::Mode>(mode)), name);
    }
    EXPECT_EQ(read<Align::Mode>("4"), Align::Mode::MIDDLE);
    EXPECT_EQ(static_cast<int>(read<Align::Mode>("12")), 12); // numbers are not range checked
}

TEST(AlignTest, ModesOutsideTheNineWriteTheEmptyString) {
    EXPECT_EQ(written(static_cast<Align::Mode>(9)), "\"\"");
    EXPECT_EQ(written(static_cast<Align::Mode>(-1)), "\"\"");
}

TEST(AlignTest, AnUnknownNameWarnsAndGivesTopLeft) {
    support::LogCapture log;
    // MIDDLE is passed in so that a result of TOP_LEFT must come from the reader and can't be the
    // starting value left alone.
    EXPECT_EQ(read<Align::Mode>("\"centre\"", Align::Mode::MIDDLE), Align::Mode::TOP_LEFT);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].tag, "Align");
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(log.records[0].message, "Invalid mode string \"centre\"");
}

TEST(AlignTest, OtherJSONTypesAreRejected) {
    EXPECT_THROW(read<Align::Mode>("true"), util::JSON::BadType);
    EXPECT_THROW(read<Align::Mode>("[4]"), util::JSON::BadType);
}

} // namespace
