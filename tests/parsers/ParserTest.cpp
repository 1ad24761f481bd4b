#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <parsers/Parsers.h>
#include <string>
#include <vector>

using namespace parsers;

namespace {

std::vector<std::string> texts(const std::vector<Slice>& slices) {
    std::vector<std::string> result;
    for (const Slice& slice : slices)
        result.push_back(slice.str());
    return result;
}

TEST(SequenceTest, KeepsTheSecondTheFirstOrBoth) {
    const std::string text = "7:x";
    {
        ParseState state(text);
        EXPECT_EQ((int_ >> lit(':'))(state).right(), ':');
    }
    {
        ParseState state(text);
        EXPECT_EQ((int_ << lit(':'))(state).right(), 7);
    }
    {
        ParseState state(text);
        auto both = (int_ & lit(':'))(state).right();
        EXPECT_EQ(both.first, 7);
        EXPECT_EQ(both.second, ':');
        EXPECT_EQ(state.position, text.data() + 2);
    }
}

TEST(SequenceTest, FailsWithTheErrorOfTheFailingPart) {
    const std::string badFirst = "x:";
    const std::string badSecond = "7;";
    for (const Parser<int>& grammar :
         {Parser<int>(int_ << lit(':')), Parser<int>(int_ >> lit(':') >> int_),
          Parser<int>((int_ & lit(':')).map([](auto both) { return both.first; }))}) {
        ParseState first(badFirst);
        EXPECT_EQ(grammar(first).left().text, "Expected signed integer, got 'x'");
        ParseState second(badSecond);
        EXPECT_EQ(grammar(second).left().text, "Expected ':' but got ';'");
    }
}

TEST(MapTest, AppliesTheFunctionToTheValue) {
    const auto doubled = int_.map([](int value) { return std::to_string(value * 2); });
    const std::string text = "21";
    ParseState state(text);
    EXPECT_EQ(doubled(state).right(), "42");
}

/// The repetition of the edge cases: "::" then an identifier.
class KleeneStarTest : public ::testing::Test {
protected:
    const Parser<std::vector<Slice>> names = (lit("::") >> identifier).kleeneStar();
};

TEST_F(KleeneStarTest, CollectsEveryMatch) {
    const std::string text = "::a::b";
    ParseState state(text);
    EXPECT_EQ(texts(names(state).right()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(state.atEnd());
}

TEST_F(KleeneStarTest, StopsCleanlyAtAnAttemptThatConsumedNothing) {
    const std::string text = "::a.";
    ParseState state(text);
    EXPECT_EQ(texts(names(state).right()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(*state.position, '.');
    EXPECT_FALSE(state.quiet);

    const std::string empty;
    ParseState emptyState(empty);
    EXPECT_TRUE(names(emptyState).right().empty());
}

TEST_F(KleeneStarTest, FailsWhenAnAttemptConsumedInputAndRebuildsItsError) {
    const std::string text = "::a:";
    ParseState state(text);
    EXPECT_EQ(names(state).left().text, "Expected ':' but got end of input while parsing \"::\"");
    EXPECT_FALSE(state.quiet);
    // The re-run started again at the failing attempt and consumed its colon.
    EXPECT_TRUE(state.atEnd());
}

TEST_F(KleeneStarTest, KeepsAQuietCallerQuiet) {
    const std::string text = "::a:";
    ParseState state(text);
    state.quiet = true;
    EXPECT_EQ(names(state).left().text, "");
    EXPECT_TRUE(state.quiet);
}

TEST(KleeneStarEmptyMatchTest, EndsWhenAnElementSucceedsWithoutConsuming) {
    const std::string empty;
    ParseState state(empty);
    EXPECT_EQ(eof.kleeneStar()(state).right(), std::vector<int>{0});

    const std::string text = "abc";
    ParseState literalState(text);
    EXPECT_EQ(lit("").kleeneStar()(literalState).right().size(), 1u);
}

TEST(GrammarTest, QualifiedNamesAsOneSliceSeparatedByDots) {
    // A name is an identifier with "::" parts, mapped to one slice over the
    // whole qualified text; an expression is names separated by ".".
    const auto name = (identifier & (lit("::") >> identifier).kleeneStar()).map([](const auto& parts) {
        return Slice{parts.first.begin, parts.second.empty() ? parts.first.end : parts.second.back().end};
    });
    const Parser<std::vector<Slice>> expression =
        (name & (lit('.') >> name).kleeneStar()).map([](auto parts) {
            parts.second.insert(parts.second.begin(), parts.first);
            return parts.second;
        })
        << eof;

    EXPECT_EQ(texts(parse(expression, "ecs::Sprite.game::ui::Style.color")),
              (std::vector<std::string>{"ecs::Sprite", "game::ui::Style", "color"}));
    EXPECT_THROW(parse(expression, "ecs::Sprite."), lang::Exception);
    try {
        parse(expression, "a::1");
        FAIL() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Expected identifier-begin-character, got '1' in the string \"a::1\"");
    }
}

} // namespace
