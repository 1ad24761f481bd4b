/*
 * Fills property objects from JSON documents and checks what was set, created, skipped or refused.
 * A fill matches members to registered properties by name and converts each by its property's
 * type, then turns the entries of DynamicProperties into new properties. Conversions are looked up
 * by type name, so the local value types specialise lang::PropertyType, and util::JSONAccessors
 * when they have a JSON form. Widget logs its change handlers, which shows in what order a fill
 * applied its members; the values left after an exception show how far it got.
 */
#include <gr/Rect.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <lang/PropertyObject.h>
#include <math/Domain.h>
#include <math/float2.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/JSONText.h>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>
#include <vector>

namespace test {

/// A value type with no JSON form.
struct Opaque {
    int value = 0;
};
inline bool operator==(const Opaque& a, const Opaque& b) {
    return a.value == b.value;
}

/// A value type of another library, with a JSON form of its own: a Number.
struct Celsius {
    float degrees = 0;
};
inline bool operator==(const Celsius& a, const Celsius& b) {
    return a.degrees == b.degrees;
}

} // namespace test

// The type gets a name but no JSONAccessors, so a property of it can be registered while a fill
// has no conversion for it.
template <>
struct lang::PropertyType<test::Opaque> {
    static const char* name() { return "test::Opaque"; }
};

// Documents spell this same name in the "type" of a dynamic property.
template <>
struct lang::PropertyType<test::Celsius> {
    static const char* name() { return "test::Celsius"; }
};

// An explicit specialization must be declared before the first use that would instantiate the
// primary template, so this one stands ahead of Thermometer, which holds a property of the type.
template <>
struct util::JSONAccessors<test::Celsius> {
    static void get(const util::JSON& source, test::Celsius& value) { value.degrees = source.getFloat(); }
    static void set(util::JSON& target, const test::Celsius& value) { target = double(value.degrees); }
};

namespace {

using support::messageOf;
using support::parsed;
using util::JSON;

/// A component with a property of each kind the tests need; it records the names of the properties whose
/// change handlers ran, in order.
class Widget : public util::JSONPropertyObject {
    ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
public:
    Widget() {
        registerProperty("alpha", m_alpha, 1.0f, lang::Property<float>::Handler(this, &Widget::alphaChanged));
        registerProperty("name", m_name, std::string("none"),
                         lang::Property<std::string>::Handler(this, &Widget::nameChanged));
        registerProperty("size", m_size, math::float2(),
                         lang::Property<math::float2>::Handler(this, &Widget::sizeChanged));
        // The last two properties have no handler, so changes to them leave no entry in order.
        registerProperty("emitter", m_emitter);
        registerProperty("opaque", m_opaque);
    }

    lang::Property<float> m_alpha;
    lang::Property<std::string> m_name;
    lang::Property<math::float2> m_size;
    lang::Property<math::Domain> m_emitter;
    lang::Property<test::Opaque> m_opaque;
    std::vector<std::string> order;

private:
    void alphaChanged(lang::Property<float>&, const float&) { order.push_back("alpha"); }
    void nameChanged(lang::Property<std::string>&, const std::string&) { order.push_back("name"); }
    void sizeChanged(lang::Property<math::float2>&, const math::float2&) { order.push_back("size"); }
};

TEST(JSONPropertyObjectTest, FillsStaticPropertiesAndCreatesDynamicOnes) {
    Widget widget;
    // The "type" string picks the conversion for "data". The new property has no member in Widget
    // and is reached through getProperty with the matching C++ type.
    util::fromJSON(widget,
                   parsed(R"({"size":[4,2],"DynamicProperties":{"speed":{"type":"float","data":1.5}}})"));
    EXPECT_EQ(widget.m_size.get(), math::float2(4, 2));
    EXPECT_EQ(widget.getProperty<float>("speed").get(), 1.5f);
    EXPECT_EQ(widget.m_alpha.get(), 1.0f); // not named: unchanged
}

TEST(JSONPropertyObjectTest, ReadsEveryRegisteredForm) {
    Widget widget;
    // The emitter's two numbers are the ends of a range, compared below with a Domain built by
    // setRange(1, 3). A type name ending in a question mark is an optional, for which null is a
    // valid value meaning empty.
    util::fromJSON(widget, parsed(R"({"emitter":{"type":2,"data":[1,3]},"DynamicProperties":{
        "hidden":{"type":"bool","data":true}, "tag":{"type":"lang::Identifier","data":"hud"},
        "maybe":{"type":"float?","data":null}, "frame":{"type":"gr::Rect","data":[0,0,640,480]}}})"));
    math::Domain range;
    range.setRange(1, 3);
    EXPECT_EQ(widget.m_emitter.get(), range);
    EXPECT_TRUE(widget.getProperty<bool>("hidden").get());
    EXPECT_EQ(widget.getProperty<lang::Identifier>("tag").get(), lang::Identifier("hud"));
    EXPECT_FALSE(widget.getProperty<lang::optional<float>>("maybe").get().has_value());
    EXPECT_EQ(widget.getProperty<gr::Rect>("frame").get(), gr::Rect(0, 0, 640, 480));
}

TEST(JSONPropertyObjectTest, SkipsWhatItCannotFill) {
    Widget widget;
    widget.m_opaque.set(test::Opaque{7});
    // Names match by exact case, so "Alpha" leaves alpha at 1. Entry "a" also lacks its data, yet
    // nothing is thrown: an unknown type is skipped before the data is required, whereas a known
    // type without data is an error.
    util::fromJSON(widget, parsed(R"({"Alpha":0,"unknown":1,"opaque":2,"DynamicProperties":{
        "a":{"type":"no::Such"},"b":{"type":"no::Such","data":1}}})"));
    EXPECT_EQ(widget.m_alpha.get(), 1.0f);
    EXPECT_EQ(widget.m_opaque.get().value, 7);
    EXPECT_TRUE(widget.getDynamicProperties().empty());

    util::fromJSON(widget, parsed("{}"));
    util::fromJSON(widget, parsed(R"({"DynamicProperties":{}})"));
    EXPECT_TRUE(widget.getDynamicProperties().empty());
}

TEST(JSONPropertyObjectTest, AppliesMembersInTheByteOrderOfTheirNames) {
    Widget widget;
    widget.attach();
    // Drops whatever was logged up to this point, so that the comparison sees only the handlers
    // run by the fill.
    widget.order.clear();
    // The document lists the members in reverse, so the expected order can come only from sorting
    // their names.
    util::fromJSON(widget, parsed(R"({"size":[1,1],"name":"n","alpha":0.5})"));
    EXPECT_EQ(widget.order, (std::vector<std::string>{"alpha", "name", "size"}));
}

TEST(JSONPropertyObjectTest, AWrongTypedMemberStopsTheFillAfterTheMembersBeforeIt) {
    Widget widget;
    EXPECT_EQ(messageOf<JSON::BadType>(
                  [&] { util::fromJSON(widget, parsed(R"({"size":[1,1],"name":7,"alpha":0.5})")); }),
              "Expected type: String, got: Number");
    // Alpha sorts before name and is already set when name throws; size sorts after it and is
    // never reached. Nothing is rolled back, so a caller that catches the exception holds a partly
    // filled object.
    EXPECT_EQ(widget.m_alpha.get(), 0.5f);
    EXPECT_EQ(widget.m_name.get(), "none");
    EXPECT_EQ(widget.m_size.get(), math::float2());
}

TEST(JSONPropertyObjectTest, MalformedSourcesFailWithTheirJSONErrors) {
    struct Case {
        const char* source;
        const char* message;
    };
    // A float holds at most about 3.4e38, so 1e39 is refused for static and dynamic properties
    // alike instead of becoming infinity. The one-element size fails on its second coordinate, at
    // index 1.
    const Case cases[] = {
        {"[1]", "Expected type: Object, got: Array"},
        {R"({"alpha":2,"DynamicProperties":[]})", "Expected type: Object, got: Array"},
        {R"({"DynamicProperties":{"x":3}})", "Expected type: Object, got: Number"},
        {R"({"DynamicProperties":{"x":{"data":1}}})", "Key \"type\" not found"},
        {R"({"DynamicProperties":{"x":{"type":1}}})", "Expected type: String, got: Number"},
        {R"({"DynamicProperties":{"x":{"type":"float"}}})", "Key \"data\" not found"},
        {R"({"size":[1]})", "Index 1 out of bounds, size: 1"},
        {R"({"alpha":1e39})", "Number 1e+39 is outside the float range, -3.4028235e+38 to 3.4028235e+38"},
        {R"({"DynamicProperties":{"x":{"type":"float","data":-1e39}}})",
         "Number -1e+39 is outside the float range, -3.4028235e+38 to 3.4028235e+38"},
    };
    for (const Case& test : cases) {
        Widget widget;
        // Each case gets its own Widget, since a failed fill may leave some properties changed.
        EXPECT_EQ(messageOf<JSON::JSONException>([&] { util::fromJSON(widget, parsed(test.source)); }),
                  test.message)
            << test.source;
    }
    // Static properties are applied before the dynamic ones are looked at.
    Widget widget;
    EXPECT_THROW(util::fromJSON(widget, parsed(R"({"alpha":2,"DynamicProperties":[]})")), JSON::BadType);
    EXPECT_EQ(widget.m_alpha.get(), 2.0f);
}

TEST(JSONPropertyObjectTest, ASecondFillCannotCreateTheSameDynamicPropertiesAgain) {
    Widget widget;
    const JSON source = parsed(
        R"({"alpha":0.25,"DynamicProperties":{"b":{"type":"int","data":1},"a":{"type":"int","data":2}}})");
    util::fromJSON(widget, source);
    // Moves alpha away from 0.25, so that finding 0.25 again proves the second fill set it before
    // failing.
    widget.m_alpha.set(1);
    // The failure comes from registering a name twice, hence lang::Exception. It names "a"
    // although the document lists "b" first, because dynamic entries are also taken in byte order.
    EXPECT_EQ(messageOf<lang::Exception>([&] { util::fromJSON(widget, source); }),
              "Property \"a\" already registered");
    EXPECT_EQ(widget.m_alpha.get(), 0.25f);
    // The property made by the first fill survives with its value.
    EXPECT_EQ(widget.getProperty<int>("a").get(), 2);
}

// Holding a property of Celsius is enough to make its type name known to fills, so the dynamic
// "outside" can use it too.
class Thermometer : public util::JSONPropertyObject {
    ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
public:
    Thermometer() { registerProperty("reading", m_reading); }
    lang::Property<test::Celsius> m_reading;
};

TEST(JSONPropertyObjectTest, AClassRecordingAPropertyRegistersTheConversionOfItsType) {
    // Nothing else registers this type.
    Thermometer thermometer;
    util::fromJSON(
        thermometer,
        parsed(R"({"reading":21.5,"DynamicProperties":{"outside":{"type":"test::Celsius","data":-3}}})"));
    EXPECT_EQ(thermometer.m_reading.get().degrees, 21.5f);
    EXPECT_EQ(thermometer.getProperty<test::Celsius>("outside").get().degrees, -3.0f);
}

TEST(JSONPropertyObjectTest, RegisteredConversionsWriteTheCurrentValue) {
    Widget widget;
    widget.m_size.set(math::float2(3, 4));
    // The lookup goes by type name and gives null when there is no conversion, so the result is
    // checked before use.
    const util::detail::Conversion* conversion = util::detail::findConversion("math::float2");
    ASSERT_NE(conversion, nullptr);
    JSON target;
    // The conversion takes the object and a property name, and reads the value at the time of the
    // call: 3 and 4 as just set, not the default.
    conversion->toJSON(target, widget, "size");
    EXPECT_EQ(target.toString(), "[3,4]");
    // Widget has a property of this type, yet without a JSON form no conversion is registered for
    // it.
    EXPECT_EQ(util::detail::findConversion("test::Opaque"), nullptr);
}

} // namespace
