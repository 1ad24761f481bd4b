/*
 * Checks the editor's type registry: lookup by name, parent links, the functions a TypeInfo
 * carries for making, freeing and printing values, and the order in which types are registered.
 * The tests start from a name (findType) or a C++ type (typeID), get a TypeID, and go from there
 * to a TypeInfo or a type name. Registered types stay for the rest of the process, so a type
 * requested by one test is still there for the next. The order check therefore runs in a fresh
 * process and reports through its exit code and stderr.
 */
#include <cstdio>
#include <cstdlib>
#include <ecs/Component.h>
#include <ecs/EntityEvent.h>
#include <ecs/Renderable.h>
#include <ecs/Sprite.h>
#include <editor/Printers.h>
#include <editor/TypeRegistry.h>
#include <gtest/gtest.h>
#include <lang/Identifier.h>
#include <lang/Property.h>
#include <lang/PropertyBase.h>
#include <math/float2.h>
#include <string>
#include <vector>

namespace {

using editor::findType;
using editor::typeID;

TEST(TypeRegistryTest, FindsATypeByNameOrShortName) {
    const editor::TypeID sprite = findType(lang::Identifier("ecs::Sprite"));
    EXPECT_EQ(findType(lang::Identifier("sprite")), sprite);
    EXPECT_TRUE(editor::sameType(sprite, typeID<ecs::Sprite>()));
    // Short names may hold a capital and a blank, so the lookup text is a label and not a C++
    // identifier.
    EXPECT_EQ(findType(lang::Identifier("Entity event")), typeID<ecs::EntityEvent>());
    EXPECT_EQ(editor::typeName(findType(lang::Identifier("entity"))).text(), "ecs::Entity");
    EXPECT_EQ(findType(lang::Identifier("ecs::Nothing")), editor::INVALID_TYPE_ID);
    EXPECT_EQ(findType(lang::Identifier()), editor::INVALID_TYPE_ID);
}

TEST(TypeRegistryTest, AnIdThatNamesNoTypeIsCalledType) {
    EXPECT_EQ(editor::typeName(editor::INVALID_TYPE_ID).text(), "<type>");
    // Ids are an index shifted left by eight bits, so this is a well-formed id with index
    // 0x7FFFFF, far beyond the registered entries.
    EXPECT_EQ(editor::typeName(0x7FFFFF00u).text(), "<type>");
    struct NotRegistered {};
    // Any C++ type gets a stable id on request, but an id alone gives it no name.
    EXPECT_EQ(editor::typeName(typeID<NotRegistered>()).text(), "<type>");
    EXPECT_EQ(typeID<NotRegistered>(), typeID<NotRegistered>());
    // The low eight bits of a plain type's id stay clear, because the index starts at bit 8.
    EXPECT_EQ(typeID<NotRegistered>() & 0xFFu, 0u);
}

TEST(TypeRegistryTest, ParentsAreFollowedUpwards) {
    const editor::TypeInfo& sprite = editor::typeInfo(typeID<ecs::Sprite>());
    EXPECT_TRUE(sprite.hasParent(typeID<ecs::Renderable>()));
    EXPECT_TRUE(sprite.hasParent(typeID<ecs::Component>()));
    // A type is not its own parent: code that accepts a type or its descendants has to compare the
    // ids as well.
    EXPECT_FALSE(sprite.hasParent(typeID<ecs::Sprite>()));
    EXPECT_TRUE(editor::typeInfo(typeID<ecs::Component>()).parents.empty());
    const editor::TypeInfo& property = editor::typeInfo(typeID<lang::Property<float>>());
    // A property type has two parents, its value type and the common property base, but not the
    // value type of another property.
    EXPECT_TRUE(property.hasParent(typeID<float>()));
    EXPECT_TRUE(property.hasParent(typeID<lang::PropertyBase>()));
    EXPECT_FALSE(property.hasParent(typeID<int>()));
}

template <class T>
void expectNewValueIsZero(const char* name) {
    const editor::TypeInfo& info = editor::typeInfo(typeID<T>());
    // An ASSERT leaves only this helper, so the calling test still goes on to its next type.
    ASSERT_TRUE(info.allocate) << name;
    ASSERT_TRUE(info.free) << name;
    // Storage has the same pointer type for every T, so it must be cast back to T and released
    // through the same TypeInfo.
    unsigned long* data = info.allocate();
    EXPECT_TRUE(*reinterpret_cast<T*>(data) == T()) << name;
    info.free(data);
}

TEST(TypeRegistryTest, NewValuesReadZero) {
    expectNewValueIsZero<int>("int");
    expectNewValueIsZero<float>("float");
    expectNewValueIsZero<bool>("bool");
    expectNewValueIsZero<char>("char");
    expectNewValueIsZero<math::float2>("math::float2");
    expectNewValueIsZero<std::string>("std::string");
    // Bases and signatures have nothing to allocate.
    EXPECT_FALSE(editor::typeInfo(typeID<lang::PropertyBase>()).allocate);
    EXPECT_FALSE(editor::typeInfo(typeID<ecs::Renderable>()).allocate);
}

TEST(TypeRegistryTest, ValueTypesPrintInTheGeneralNumberForm) {
    struct PrintCase {
        const char* type;
        unsigned long* data;
        const char* text;
    };
    int million = 1000000;
    float half = 0.5f;
    std::string word = "button";
    bool two = true;
    *reinterpret_cast<unsigned char*>(&two) = 2;
    char letter = 'q';
    math::float2 pair{0.5f, -2};
    math::float2 large{1234567, 0};
    lang::Identifier identifier("sprite");
    // Drops the static type of a value: the type name in each case must match the variable, which
    // has to outlive the loop.
    const auto at = [](auto& value) { return reinterpret_cast<unsigned long*>(&value); };
    // The general form keeps six significant digits, for an int too: 1000000 has seven, so it
    // prints as 1e+06, and 1234567 is rounded to 1.23457e+06.
    const std::vector<PrintCase> cases{{"int", at(million), "1e+06"},
                                       {"float", at(half), "0.5"},
                                       {"float", nullptr, "<nil>"},
                                       {"std::string", at(word), "button"},
                                       {"bool", at(two), "true"},
                                       {"char", at(letter), "q"},
                                       {"math::float2", at(pair), "( 0.5, -2 )"},
                                       {"math::float2", at(large), "( 1.23457e+06, 0 )"},
                                       {"lang::Identifier", at(identifier), "sprite"},
                                       {"editor::Table", nullptr, "node"}};
    for (const PrintCase& example : cases) {
        const editor::TypeInfo& info = editor::typeInfo(findType(lang::Identifier(example.type)));
        ASSERT_TRUE(info.print) << example.type;
        // The text starts non-empty to prove that print appends to it and does not replace it.
        std::string text = "> ";
        info.print(example.data, text);
        EXPECT_EQ(text, std::string("> ") + example.text) << example.type;
    }
}

/// Runs in a process of its own, where nothing has used the registry yet; exits with 0 when the first use,
/// which asks for a type of its own, found the editor's types in their order before it.
[[noreturn]] void registerInAFreshProcess() {
    struct Own {};
    // This request has to come before any other use of the registry: it sets off the registration,
    // and Own must still land behind all the editor's types.
    const editor::TypeID own = typeID<Own>();
    const std::vector<std::string> expected{
        "editor::Table", "bool", "int", "float", "char", "std::string", "math::float2", "lang::PropertyBase",
        "lang::Property<bool>", "lang::Property<int>", "lang::Property<float>", "lang::Property<std::string>",
        // A type takes its id when first asked for: lang::Identifier and math::Transform as the parents of
        // their property types.
        "lang::Property<lang::Identifier>", "lang::Identifier", "lang::Property<math::Transform>",
        "math::Transform", "lang::Property<math::float2>",
        // The signatures of the methods of math::Transform, when it adds them.
        "void(const math::float2&)", "void(const float)", "ecs::Entity", "ecs::Component",
        "ecs::ResourceScope", "ecs::Tag", "ecs::Renderable", "ecs::Sprite", "ecs::Label", "ecs::Transform",
        "ecs::Camera", "ecs::EntityEvent", "ecs::Clickable", "ecs::Layer", "ecs::Bundle"};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // Index 3, "float", has the id 0x300. Index 0 gives the id 0, which is editor::Table, so
        // zero is a real type and cannot stand for "none".
        const std::string name = editor::typeName(static_cast<editor::TypeID>(index << 8)).text();
        if (name != expected[index]) {
            std::fprintf(stderr, "entry %zu is %s, not %s\n", index, name.c_str(), expected[index].c_str());
            std::exit(1);
        }
    }
    // The list has 32 entries with the indexes 0 to 31, so Own is expected at 32. A type added to
    // the registration must be added to the list at its place.
    if (editor::typeIndex(own) != expected.size()) {
        std::fprintf(stderr, "the first requested type has index %u\n", editor::typeIndex(own));
        std::exit(1);
    }
    std::fprintf(stderr, "registered in order\n");
    std::exit(0);
}

TEST(RegistrationDeathTest, FirstUseRegistersTheTypesInOrder) {
    // The "threadsafe" style starts the test program anew for the child. A plain fork would
    // inherit whatever earlier tests had already registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(registerInAFreshProcess(), testing::ExitedWithCode(0), "registered in order");
}

} // namespace
