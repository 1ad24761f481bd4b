/*
 * Checks how support::matchesReference judges a capture against a reference picture: the bound on
 * the difference, the report of a mismatch, pictures that are missing or of another size, and the
 * environment flag that turns a comparison into an update. The tests write tiny pictures into the
 * fixture's temporary folder and pass on their paths, so no reference of the repository is
 * touched. The fixture clears the flag before each test and restores it afterwards, because the
 * environment belongs to the whole process.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <string>
#include <support/ImageComparison.h>

namespace {

class ImageComparisonTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* flag = std::getenv("ZELMAR_UPDATE_REFERENCES");
        // Copied before unsetenv(), which may invalidate the pointer getenv() gave.
        m_flag = flag ? flag : "";
        // Kept apart from the value, so that a flag set to empty text is restored as such and not
        // removed.
        m_hadFlag = flag != nullptr;
        ::unsetenv("ZELMAR_UPDATE_REFERENCES");
    }

    void TearDown() override {
        if (m_hadFlag) {
            ::setenv("ZELMAR_UPDATE_REFERENCES", m_flag.c_str(), 1);
        } else {
            ::unsetenv("ZELMAR_UPDATE_REFERENCES");
        }
    }

    /// A 4 × 3 grey picture written to `name`, with the red channel of pixel (1, 2) raised by `change`.
    std::string picture(const std::string& name, int change = 0, int width = 4) {
        support::RgbaImage image;
        image.width = width;
        image.height = 3;
        image.pixels.assign(static_cast<std::size_t>(width) * 3 * 4, 100);
        // `change` must stay within -100 to 155, or the cast to a byte wraps around.
        image.at(1, 2)[0] = static_cast<std::uint8_t>(100 + change);
        const std::string path = file(name);
        support::writePng(path, image);
        return path;
    }

    std::string file(const std::string& name) const { return m_folder.path() + "/" + name; }

    io::test::TemporaryFolder m_folder;
    std::string m_flag;
    bool m_hadFlag = false;
};

TEST_F(ImageComparisonTest, DifferencesWithinTheBoundMatch) {
    const std::string reference = picture("reference.png");
    const struct {
        int change;
        bool matches;
    } cases[] = {{0, true}, {support::DEFAULT_PIXEL_BOUND, true}, {support::DEFAULT_PIXEL_BOUND + 1, false},
                 {-100, false}};
    // With the bound at 8, red values of 100 and 108 match and 109 does not; -100 gives red 0,
    // which shows that a darker pixel counts too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string capture = picture("capture.png", c.change);
        EXPECT_EQ(static_cast<bool>(support::matchesReference(capture, reference, file("difference.png"))),
                  c.matches);
    }
}

TEST_F(ImageComparisonTest, AMismatchWritesTheDifferencePicture) {
    const std::string reference = picture("reference.png");
    const std::string capture = picture("capture.png", 40);
    const ::testing::AssertionResult result =
        support::matchesReference(capture, reference, file("difference.png"));
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              capture + " differs from " + reference +
                  " in 1 pixels by up to 40 (the bound is 8); the difference is in " +
                  file("difference.png"));
    const support::RgbaImage difference = support::readPng(file("difference.png"));
    ASSERT_EQ(difference.width, 4);
    EXPECT_EQ(difference.at(1, 2)[0], 255);
    EXPECT_EQ(difference.at(1, 2)[1], 0) << "the pixel beyond the bound is red";
    EXPECT_EQ(difference.at(0, 0)[0], difference.at(0, 0)[1]) << "the others are grey";
}

TEST_F(ImageComparisonTest, ASizeOrAReferenceThatIsMissingIsAFailure) {
    const std::string reference = picture("reference.png");
    const std::string wide = picture("wide.png", 0, 5);
    EXPECT_EQ(std::string(support::matchesReference(wide, reference, file("d.png")).message()),
              wide + " is 5 x 3 pixels, the reference " + reference + " 4 x 3");
    const std::string missing =
        support::matchesReference(reference, file("none.png"), file("d.png")).message();
    // Finding the text at position 0 checks only how the message starts; its remainder may change
    // freely.
    EXPECT_EQ(missing.rfind(
                  "no reference " + file("none.png") + "; run the test with ZELMAR_UPDATE_REFERENCES=1", 0),
              0u)
        << missing;
    EXPECT_FALSE(support::matchesReference(file("no-capture.png"), reference, file("d.png")));
    // The comparisons above share this path, so one check covers them all.
    EXPECT_FALSE(io::test::fileExists(file("d.png"))) << "only a comparison writes a difference";
}

TEST_F(ImageComparisonTest, TheUpdateFlagMakesTheCaptureTheReference) {
    const std::string capture = picture("capture.png", 90);
    for (const char* flag : {"1", "yes"}) {
        ::setenv("ZELMAR_UPDATE_REFERENCES", flag, 1);
        const std::string reference = file(std::string("reference-") + flag + ".png");
        EXPECT_TRUE(support::matchesReference(capture, reference, file("d.png"))) << "a missing one is made";
        // Red falls from 190 to 100, far beyond the bound, so the next call can pass only by
        // replacing the reference.
        picture("capture.png", 0);
        EXPECT_TRUE(support::matchesReference(capture, reference, file("d.png")))
            << "a different one is replaced";
        EXPECT_EQ(io::test::readFile(reference), io::test::readFile(capture));
        // Back to 190 for the next flag, and for the check after the loop: reference-1.png then
        // holds 100, so the capture must differ.
        picture("capture.png", 90);
    }
    ::setenv("ZELMAR_UPDATE_REFERENCES", "0", 1);
    EXPECT_FALSE(support::matchesReference(capture, file("reference-1.png"), file("d.png")))
        << "0 updates nothing";
}

} // namespace
