/*
 * Checks that lang::Exception turns a lang::Format into the text returned by what(), while
 * getMessage() still gives access to the pattern and arguments. The tests throw through several
 * types and catch by base class, as lang::Throwable, lang::Exception and std::exception.
 */
#include <exception>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <lang/FormatException.h>
#include <lang/ThreadInterruptedException.h>
#include <string>

namespace {

void throwNotFound() {
    throw lang::Exception(lang::Format("File \"{0}\" not found ({1})", "a.png", 2));
}

TEST(Exception, CaughtAsExceptionWithRenderedMessage) {
    try {
        throwNotFound();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "File \"a.png\" not found (2)");
        EXPECT_EQ(e.getMessage().pattern(), "File \"{0}\" not found ({1})");
    }
}

TEST(Exception, CaughtAsThrowable) {
    EXPECT_THROW(throwNotFound(), lang::Throwable);
}

TEST(Exception, CaughtAsStdException) {
    try {
        throwNotFound();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "File \"a.png\" not found (2)");
    }
}

TEST(Exception, FamilyDerivesFromException) {
    EXPECT_THROW(throw lang::FormatException(lang::Format("bad")), lang::Exception);
    EXPECT_THROW(throw lang::ThreadInterruptedException(), lang::Exception);
    EXPECT_THROW(throw lang::FormatException(lang::Format("bad")), std::exception);
}

TEST(Exception, ArgumentsAreNotInterpreted) {
    // Inserted text is not scanned for placeholders again, so "{1}" stays as it is although there
    // is no second argument.
    EXPECT_STREQ(lang::Exception(lang::Format("{0}", "{1}")).what(), "{1}");
}

TEST(Exception, MalformedMessageThrowsFormatExceptionInstead) {
    try {
        // One argument allows only index 0, so the rendering fails and a FormatException arrives
        // in place of the intended one. Position 9, counted from zero, is the digit in "Missing
        // {1}".
        throw lang::Exception(lang::Format("Missing {1}", "x"));
    } catch (const lang::FormatException& e) {
        EXPECT_STREQ(e.what(), "Failed to format \"Missing {1}\", invalid argument index at 9");
    }
}

TEST(Exception, DefaultBuiltHasEmptyMessage) {
    const lang::Exception e;
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.getMessage().pattern(), "");
    EXPECT_EQ(e.getMessage().argCount(), 0);
}

TEST(Exception, CopyKeepsMessageAndText) {
    // The x option prints the number in hexadecimal: 48879 is beef.
    const lang::Exception original(lang::Format("code {0,x}", 48879));
    const lang::Exception copy = original;
    EXPECT_STREQ(copy.what(), "code beef");
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_EQ(copy.getMessage().format(), "code beef");
    EXPECT_EQ(copy.getMessage().argCount(), 1);
}

} // namespace
