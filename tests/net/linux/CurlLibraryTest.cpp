#include "net/linux/CurlLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <net/UrlOrigin.h>
#include <string>
#include <support/ExceptionMessage.h>
#include <support/LogCapture.h>
#include <vector>

namespace {

using net::detail::CurlLibrary;

const char* const MISSING_FILE = "libnonesuch-curl.so.4";

TEST(CurlLibraryTest, ALibraryThatCannotServeIsNamedWithTheReason) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {MISSING_FILE, "cannot open shared object file"},
        // A library that loads but is not libcurl: the first function it lacks is named.
        {"libm.so.6", "it has no curl_easy_cleanup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            CurlLibrary::load(c.file);
            ADD_FAILURE() << "loaded";
        } catch (const lang::Exception& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(std::string("Cannot load libcurl (") + c.file + "): ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(CurlLibraryTest, TheLibraryIsLoadedOnceWithEveryFunction) {
    const CurlLibrary* curl = CurlLibrary::get();
    ASSERT_NE(curl, nullptr) << CurlLibrary::loadFailure();
    EXPECT_EQ(CurlLibrary::get(), curl);
    EXPECT_EQ(CurlLibrary::loadFailure(), "");
    EXPECT_NE(curl->easy_setopt, nullptr);
    EXPECT_NE(curl->url_get, nullptr);
    EXPECT_STREQ(curl->easy_strerror(CURLE_OK), "No error");
}

/// In a process whose libcurl cannot be loaded: every request fails as a transport error does, naming the
/// library and the loader's reason, a URL does not parse, and the failure is logged once. Ends the process
/// with 0 when all of that holds, else prints what did not and ends it with 1.
void runWithoutTheLibrary() {
    net::detail::setCurlLibraryFile(MISSING_FILE);
    std::vector<std::string> faults;
    {
        support::LogCapture log;
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        const std::string expected = std::string("Cannot load libcurl (") + MISSING_FILE + "): ";
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string message =
                support::messageOf<net::HttpRequestException>([&] { request->get("http://127.0.0.1:9/"); });
            if (message.rfind(expected, 0) != 0 ||
                message.find("cannot open shared object file") == std::string::npos)
                faults.push_back("request failed with \"" + message + "\"");
        }
        if (net::UrlOrigin::of("https://cloud.example/a"))
            faults.push_back("a URL parsed");
        int logged = 0;
        for (const lang::log::Event& record : log.records)
            logged += record.priority == lang::log::PRIORITY_ERROR && record.message.rfind(expected, 0) == 0;
        if (logged != 1)
            faults.push_back("the failure was logged " + std::to_string(logged) + " times");
    }
    for (const std::string& fault : faults)
        std::fprintf(stderr, "%s\n", fault.c_str());
    std::exit(faults.empty() ? 0 : 1);
}

TEST(CurlLibraryDeathTest, WithoutTheLibraryRequestsFailCleanlyAndUrlsDoNotParse) {
    // A process of its own: the library is loaded once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithoutTheLibrary(), ::testing::ExitedWithCode(0), "");
}

} // namespace
