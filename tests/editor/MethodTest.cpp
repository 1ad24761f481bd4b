/*
 * Tests how methods registered for a type are called from text, as a console would do it. methodOf
 * finds a method by name in the type's TypeInfo; callMethod tokenizes an argument list, runs the
 * method on an object and returns the messages logged meanwhile. The tests compare those messages,
 * which echo the arguments and end with the signature or an error, and then look at the object to
 * see whether the call took place.
 */
#include <cmath>
#include <ecs/Entity.h>
#include <editor/TypeRegistry.h>
#include <editor/detail/Method.h>
#include <editor/detail/Tokenizer.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <string>
#include <support/LogCapture.h>
#include <vector>

namespace {

/// The method `name` of T's type.
template <class T>
const editor::detail::Method& methodOf(const char* name) {
    for (const editor::TypeInfo::MethodType& method : editor::typeInfo(editor::typeID<T>()).methods) {
        if (method.name == lang::Identifier(name))
            return *method.method;
    }
    // ADD_FAILURE only records the failure, and there is no method to return a reference to, so
    // the process has to stop here.
    ADD_FAILURE() << "no method " << name;
    std::abort();
}

/// Calls the method with the argument list `arguments`, which starts just after its "(", on `object`; returns
/// the messages logged under "editor" and "console_debug" and leaves the tokens' cursor in `cursor`.
std::vector<std::string> callMethod(const editor::detail::Method& method, const std::string& arguments,
                                    void* object, int* cursor = nullptr) {
    editor::detail::Tokenizer tokens;
    tokens.parse("(" + arguments, 0);
    ++tokens;
    // The capture begins after the parse and the step past "(", so the returned messages come from
    // the call itself.
    support::LogCapture log;
    method.call(tokens, static_cast<unsigned long*>(object));
    if (cursor != nullptr)
        *cursor = tokens.cursor();
    std::vector<std::string> messages;
    for (const lang::log::Event& record : log.records) {
        if (record.tag == "editor" || record.tag == "console_debug")
            messages.push_back(record.message);
    }
    return messages;
}

using Messages = std::vector<std::string>;

TEST(MethodTest, TheRegisteredMethodsAndTheirSignatures) {
    const auto names = [](const editor::TypeInfo& info) {
        std::vector<std::string> found;
        for (const editor::TypeInfo::MethodType& method : info.methods)
            found.push_back(method.name.text() + " " + editor::typeName(method.signature).text());
        return found;
    };
    // The lists are compared element by element, so the order of the registered methods counts as
    // well as their names and signatures.
    EXPECT_EQ(names(editor::typeInfo(editor::typeID<math::Transform>())),
              (Messages{"translation void(const math::float2&)", "rotation void(const float)",
                        "scale void(const math::float2&)"}));
    EXPECT_EQ(names(editor::typeInfo(editor::typeID<ecs::Entity>())),
              (Messages{"translation void(const math::float2&)"}));
    EXPECT_TRUE(editor::typeInfo(editor::findType(lang::Identifier("sprite"))).methods.empty());
}

TEST(MethodTest, RotationEchoesItsArgumentAndRotates) {
    math::Transform transform;
    transform.setScale({2, 3});
    int cursor = 0;
    EXPECT_EQ(callMethod(methodOf<math::Transform>("rotation"), "1.5)", &transform, &cursor),
              (Messages{"( ", "1.500000 ", ")", " void(const float)"}));
    EXPECT_EQ(cursor, 3);
    // No scale is set on the expected transform, so the equality also shows that the rotation
    // method drops the scale of {2, 3} given above.
    math::Transform expected;
    expected.setRotation(1.5f);
    EXPECT_EQ(transform, expected);
}

TEST(MethodTest, AnIntegerIsTakenAsAFloat) {
    math::Transform transform;
    EXPECT_EQ(callMethod(methodOf<math::Transform>("rotation"), "2)", &transform),
              (Messages{"( ", "2.000000 ", ")", " void(const float)"}));
    // Element (1, 0) of the matrix holds the sine of the angle, so the integer 2 arrived as 2
    // radians.
    EXPECT_NEAR(transform.matrix(1, 0), std::sin(2.0f), 1e-6);
}

TEST(MethodTest, MalformedArgumentListsCallNothing) {
    struct BadCall {
        const char* method;
        const char* arguments;
        Messages messages;
    };
    // A value that cannot be read is reported and echoed as its type in angle brackets. The ending
    // depends on what stands in the argument's place: "abc" ends in a missing ")", while a ")"
    // found there is echoed and reported as invalid arguments. A surplus argument, as in "1.5,
    // 2)", also counts as a missing ")", because the list must close after the last parameter.
    const std::vector<BadCall> cases{
        {"rotation", "abc)",
         {"( ", "Could not extract 'float' from token 'abc'.\n", "<float> ", " <= Expected ')'."}},
        {"rotation", ")",
         {"( ", "Could not extract 'float' from token ')'.\n", "<float> ", ") <= Invalid arguments."}},
        {"rotation", "1.5", {"( ", "1.500000 ", " <= Expected ')'."}},
        {"rotation", "1.5, 2)", {"( ", "1.500000 ", " <= Expected ')'."}},
        {"translation", "3)",
         {"( ", "Could not extract 'float2' from token '3'.\n", "<math::float2> ", " <= Expected ')'."}},
    };
    for (const BadCall& bad : cases) {
        math::Transform transform;
        EXPECT_EQ(callMethod(methodOf<math::Transform>(bad.method), bad.arguments, &transform), bad.messages)
            << bad.method << " (" << bad.arguments;
        // Equality with a new transform shows that a rejected call changed nothing, even where the
        // argument itself was read, as with "1.5".
        EXPECT_EQ(transform, math::Transform()) << bad.method << " (" << bad.arguments;
    }
}

TEST(MethodTest, TranslationMovesAnEntityAndKeepsTheRest) {
    const lang::Ptr<ecs::Entity> entity = new ecs::Entity;
    math::Transform turned;
    // Rotation is set before scale, since a rotation replaces an earlier scale, as the rotation
    // test shows.
    turned.setRotation(0.5f);
    turned.setScale({2, 3});
    entity->setTransform(turned);
    EXPECT_EQ(callMethod(methodOf<ecs::Entity>("translation"), "3, 4)", entity.get()),
              (Messages{"( ", "{3.000000, 4.000000} ", ")", " void(const math::float2&)"}));
    // The expected value is the earlier transform with only its translation changed, so rotation
    // and scale must have survived the call.
    turned.setTranslation({3, 4});
    EXPECT_EQ(entity->getTransform(), turned);
}

TEST(MethodTest, ATableWithoutValueCallsNothing) {
    const Messages messages = callMethod(methodOf<math::Transform>("scale"), "2, 2)", nullptr);
    // Stops the test here if the count is wrong, because the lines below index up to 3. The
    // argument list is still read to its ")" before the null object is reported.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], ")");
    EXPECT_EQ(messages[3], " <= The table holds no value to call the method on.");
}

} // namespace
