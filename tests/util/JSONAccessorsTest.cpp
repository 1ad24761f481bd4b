/*
 * Checks how JSON converts to and from scalars, identifiers, containers, points, matrices,
 * transforms and domains. Most tests go through two helpers: read parses a text into a value,
 * optionally starting from a given one, and written gives the JSON text of a value, optionally
 * merged into a given target. Those starting values and targets show what a conversion replaces
 * and what it keeps. Failures are compared by exception type and exact message.
 */
#include <cmath>
#include <gr/Rect.h>
#include <gtest/gtest.h>
#include <lang/Identifier.h>
#include <map>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float4x4.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>
#include <vector>

namespace {

using support::messageOf;
using support::parsed;
using support::read;
using support::written;
using util::JSON;

// Lets the tests judge a transform by where it moves a point. Only the matrix is used; the mode
// plays no part.
math::float3 mapped(const math::Transform& transform, const math::float3& point) {
    return transform.matrix.transform(point);
}

TEST(JSONAccessorsTest, ScalarsReadAndWriteTheirJSONTypes) {
    EXPECT_EQ(read<bool>("true"), true);
    EXPECT_EQ(read<int>("-7"), -7);
    EXPECT_EQ(read<int>("4294967297"), 1); // the low 32 bits
    // The largest 32-bit value must stay positive in both directions and not pass through a signed
    // int, where it would turn into -1.
    EXPECT_EQ(read<unsigned int>("4294967295"), 4294967295u);
    EXPECT_EQ(read<float>("2.5"), 2.5f);
    EXPECT_EQ(read<std::string>("\"hi\""), "hi");
    EXPECT_EQ(read<JSON>("{\"a\":[1,null]}"), parsed("{\"a\":[1,null]}"));
    EXPECT_EQ(read<JSON>("null"), JSON());

    EXPECT_EQ(written(false), "false");
    EXPECT_EQ(written(-7), "-7");
    EXPECT_EQ(written(4294967295u), "4294967295");
    EXPECT_EQ(written(0.5f), "0.5");
    EXPECT_EQ(written(std::string("hi")), "\"hi\"");
}

// A quoted number, a bool and a bare number in place of an array are all refused with BadType,
// rather than converted.
TEST(JSONAccessorsTest, ReadsNeverConvertBetweenJSONTypes) {
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<float>("\"1\""); }), "Expected type: Number, got: String");
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<int>("true"); }), "Expected type: Number, got: Bool");
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<math::float2>("3"); }), "Expected type: Array, got: Number");
}

TEST(JSONAccessorsTest, FloatFormsRefuseNumbersBeyondTheFloatRange) {
    const std::string message = "Number 1e+39 is outside the float range, -3.4028235e+38 to 3.4028235e+38";
    EXPECT_EQ(messageOf<JSON::OutOfRange>([] { read<float>("1e39"); }), message);
    // The range check also holds for floats nested in optionals, arrays and transforms. In a
    // transform this error gets through, although a member of the wrong type is ignored there.
    EXPECT_EQ(messageOf<JSON::OutOfRange>([] { read<lang::optional<float>>("1e39"); }), message);
    EXPECT_EQ(messageOf<JSON::OutOfRange>([] { read<math::float2>("[0,1e39]"); }), message);
    EXPECT_EQ(messageOf<JSON::OutOfRange>([] { read<math::Transform>(R"({"rotation":1e39})"); }), message);
    // The limit itself is still accepted.
    EXPECT_EQ(read<float>("3.4028235e38"), 3.4028235e38f);
}

TEST(JSONAccessorsTest, IdentifiersAreTheirTexts) {
    EXPECT_EQ(read<lang::Identifier>("\"ui\""), lang::Identifier("ui"));
    EXPECT_EQ(written(lang::Identifier("ui")), "\"ui\"");
    // A default identifier has the text "<>", so it is written as that and not as an empty string
    // or null.
    EXPECT_EQ(written(lang::Identifier()), "\"<>\"");

    // Starts from a vector that already holds "old"; the size of 3 shows that reading replaces the
    // contents instead of appending.
    const auto list = read<std::vector<lang::Identifier>>("[\"a\",\"b\",\"a\"]", {lang::Identifier("old")});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], lang::Identifier("a"));
    EXPECT_EQ(list[0], list[2]);
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(written(list), "[\"a\",\"b\",\"a\"]");
}

TEST(JSONAccessorsTest, EmptyContainersWrittenIntoNullReadBackEmpty) {
    // An empty container has no element whose writing would turn null into an array or object, so
    // the conversion must set the type itself.
    EXPECT_EQ(written(std::vector<lang::Identifier>()), "[]");
    EXPECT_EQ(written(std::map<std::string, math::float2>()), "{}");
    EXPECT_TRUE(read<std::vector<lang::Identifier>>("[]").empty());
    EXPECT_TRUE((read<std::map<std::string, math::float2>>("{}").empty()));
}

TEST(JSONAccessorsTest, MapsOfPointsReadEveryMember) {
    using Points = std::map<std::string, math::float2>;
    // The old entry must vanish here as well. The members come back out as a, b although the text
    // names b first, because the std::map is ordered by key.
    const Points points = read<Points>("{\"b\":[3,4],\"a\":[1,2]}", {{"old", math::float2(9, 9)}});
    EXPECT_EQ(points, (Points{{"a", math::float2(1, 2)}, {"b", math::float2(3, 4)}}));
    EXPECT_EQ(written(points), "{\"a\":[1,2],\"b\":[3,4]}");
}

TEST(JSONAccessorsTest, ArraysReadTheElementsTheyNeedAndFailOnTheFirstMissingOne) {
    // Surplus elements are ignored, but a missing one throws with its zero-based index, so "[1]"
    // fails at index 1.
    EXPECT_EQ(read<math::float2>("[1,2,3]"), math::float2(1, 2));
    EXPECT_EQ(messageOf<JSON::IndexOutOfBounds>([] { read<math::float2>("[1]"); }),
              "Index 1 out of bounds, size: 1");

    const gr::Rect rect = read<gr::Rect>("[0,0,640,480]");
    EXPECT_EQ(rect, gr::Rect(0, 0, 640, 480));
    EXPECT_EQ(written(gr::Rect(1, -2, 3, 4)), "[1,-2,3,4]");
    EXPECT_EQ(messageOf<JSON::IndexOutOfBounds>([] { read<gr::Rect>("[0,0,640]"); }),
              "Index 3 out of bounds, size: 3");

    math::float4x4 matrix;
    // Elements 1 and 14 have different mirror positions, 4 and 11, so the round trip would fail if
    // writing and reading disagreed on rows and columns.
    matrix.m[1] = 5;
    matrix.m[14] = -2;
    EXPECT_EQ(read<math::float4x4>(written(matrix)), matrix);
    EXPECT_EQ(messageOf<JSON::IndexOutOfBounds>([] { read<math::float4x4>("[1,2]"); }),
              "Index 2 out of bounds, size: 2");
}

TEST(JSONAccessorsTest, WritingAnArrayFormKeepsTheTargetsOtherElements) {
    // Only elements 0 and 1 belong to the point, so the 9 at index 2 of the target survives.
    EXPECT_EQ(written(math::float2(1, 2), parsed("[7,8,9]")), "[1,2,9]");
}

TEST(JSONAccessorsTest, OptionalsAreNullWhenAbsent) {
    using OptionalFloat = lang::optional<float>;
    // The starting value of 3 must be cleared by null; keeping it would make an absent value look
    // present.
    EXPECT_FALSE(read<OptionalFloat>("null", 3.0f).has_value());
    // Zero is a value like any other and must not count as absent.
    EXPECT_EQ(read<OptionalFloat>("0"), OptionalFloat(0.0f));
    EXPECT_EQ(read<lang::optional<std::string>>("\"x\""), std::string("x"));
    EXPECT_EQ(written(OptionalFloat()), "null");
    EXPECT_EQ(written(OptionalFloat(1.5f)), "1.5");
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<OptionalFloat>("\"1\""); }),
              "Expected type: Number, got: String");
}

TEST(JSONAccessorsTest, TransformPartsApplyTmThenTranslationThenRotationThenScale) {
    const auto transform = read<math::Transform>("{\"translation\":[5,7],\"rotation\":1.5707963}");
    EXPECT_EQ(transform.mode, math::Transform::MODE_2D);
    // The point is translated first and then turned by a quarter: (1,0) + (5,7) = (6,7), and a
    // quarter turn takes (x,y) to (-y,x), which gives (-7,6). The tolerance is for the rounding of
    // the angle and its sine and cosine.
    const math::float3 p = mapped(transform, math::float3(1, 0, 0));
    EXPECT_NEAR(p.x, -7.0f, 1e-5f);
    EXPECT_NEAR(p.y, 6.0f, 1e-5f);

    const auto scaled = read<math::Transform>("{\"scale\":[2,3],\"translation\":[1,1]}");
    // Translation comes before scale although the text names scale first: (1+1)*2 = 4 and (1+1)*3
    // = 6.
    EXPECT_EQ(mapped(scaled, math::float3(1, 1, 0)), math::float3(4, 6, 0));
    EXPECT_EQ(read<math::Transform>("{\"scale\":[2,3,4]}"), read<math::Transform>("{\"scale\":[2,3]}"));
}

TEST(JSONAccessorsTest, TmMakesATransform3DUnlessModeSaysOtherwise) {
    const std::string tm = "\"tm\":[1,2,3,4,5,6,7,8,9,10,11,12]";
    const auto full = read<math::Transform>("{" + tm + "}");
    EXPECT_EQ(full.mode, math::Transform::MODE_3D);
    // The twelve numbers fill three rows of four, row by row: row 2, column 3 is index 2*4+3 = 11,
    // which holds 12, and row 1, column 0 is index 4, which holds 5.
    EXPECT_EQ(full.matrix(2, 3), 12.0f);
    EXPECT_EQ(full.matrix(1, 0), 5.0f);

    // An explicit mode overrides the 3D that tm implies, and the matrix stays the same.
    const auto flat = read<math::Transform>("{" + tm + ",\"mode\":0}");
    EXPECT_EQ(flat.mode, math::Transform::MODE_2D);
    EXPECT_EQ(flat.matrix, full.matrix);

    // An array that is too short throws here, whereas a tm that is not an array at all is ignored,
    // as the next test shows.
    EXPECT_EQ(messageOf<JSON::IndexOutOfBounds>([] { read<math::Transform>("{\"tm\":[1,2]}"); }),
              "Index 2 out of bounds, size: 2");
    EXPECT_EQ(messageOf<JSON::IndexOutOfBounds>([] { read<math::Transform>("{\"rotation\":[1]}"); }),
              "Index 1 out of bounds, size: 1");
}

TEST(JSONAccessorsTest, MalformedTransformMembersAreIgnored) {
    const math::Transform identity;
    // A translation with one or four elements, members of the wrong type and documents that are
    // not objects leave the starting identity unchanged, without an exception.
    const char* ignored[] = {
        "{\"translation\":[1,2,3,4]}",
        "{\"translation\":[1]}",
        "{\"rotation\":\"1\"}",
        "{\"scale\":{}}",
        "{\"tm\":\"x\"}",
        "[1,2]",
        "7",
    };
    for (const char* text : ignored) {
        EXPECT_EQ(read<math::Transform>(text), identity) << text;
    }
}

TEST(JSONAccessorsTest, AWrittenTransformReadsBackTheSame) {
    math::Transform transform;
    transform.setRotation(0.3f);
    transform.setTranslation(math::float2(4, -5));
    // Reading tm without a mode gives 3D, so the 2D pass depends on the mode being written along
    // with the matrix.
    for (std::int32_t mode : {math::Transform::MODE_2D, math::Transform::MODE_3D}) {
        transform.mode = mode;
        EXPECT_EQ(read<math::Transform>(written(transform)), transform);
    }
    // Other members of the target stay.
    EXPECT_TRUE(parsed(written(transform, parsed("{\"keep\":1}"))).has("keep"));
}

TEST(JSONAccessorsTest, DomainsAreTheirTypeAndTheParametersItUses) {
    math::Domain range;
    range.setRange(1.5f, 4);
    // A range uses two parameters, so only two are written, whatever else the domain has room for;
    // the default domain uses none.
    EXPECT_EQ(written(range), "{\"data\":[1.5,4],\"type\":2}");
    EXPECT_EQ(written(math::Domain()), "{\"data\":[],\"type\":0}");
    EXPECT_EQ(read<math::Domain>(written(range)), range);

    math::Domain unknown;
    // A type without a name keeps its number, but has no known parameters and so writes an empty
    // array.
    unknown.setType(static_cast<math::Domain::DomainType>(40));
    EXPECT_EQ(written(unknown), "{\"data\":[],\"type\":40}");
}

TEST(JSONAccessorsTest, ADomainReadKeepsTheParametersTheDataDoesNotName) {
    math::Domain domain;
    domain.setRange(1, 2);
    // Calls get directly on a domain already set to 1 and 2. The single element replaces parameter
    // 0, and parameter 1 keeps its 2, so a reused domain may carry old values over.
    util::get(parsed("{\"type\":2,\"data\":[5]}"), domain);
    EXPECT_EQ(domain.getType(), math::Domain::RANGE);
    EXPECT_EQ(domain.getParameter(0), 5.0f);
    EXPECT_EQ(domain.getParameter(1), 2.0f);
}

TEST(JSONAccessorsTest, ADomainReadsAtMostNineParameters) {
    // Elements past the ninth have no parameter to go to; in particular they never reach the type.
    const auto domain = read<math::Domain>("{\"type\":9,\"data\":[1,2,3,4,5,6,7,8,9,10,11,12]}");
    EXPECT_EQ(domain.getType(), math::Domain::RECTANGLE);
    for (int k = 0; k < math::Domain::MAX_PARAMETERS; ++k) {
        // The elements are 1, 2, 3 and so on, so parameter k must hold k + 1, up to 9 for the
        // last.
        EXPECT_EQ(domain.getParameter(k), k + 1.0f);
    }
}

// Unlike the members of a transform, both keys are required, and a wrong type inside or in place
// of the data array throws instead of being ignored.
TEST(JSONAccessorsTest, DomainsNeedTypeAndData) {
    EXPECT_EQ(messageOf<JSON::KeyNotFound>([] { read<math::Domain>("{\"data\":[]}"); }),
              "Key \"type\" not found");
    EXPECT_EQ(messageOf<JSON::KeyNotFound>([] { read<math::Domain>("{\"type\":1}"); }),
              "Key \"data\" not found");
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<math::Domain>("{\"type\":1,\"data\":[\"1\"]}"); }),
              "Expected type: Number, got: String");
    EXPECT_EQ(messageOf<JSON::BadType>([] { read<math::Domain>("{\"type\":1,\"data\":{}}"); }),
              "Expected type: Array, got: Object");
}

} // namespace
