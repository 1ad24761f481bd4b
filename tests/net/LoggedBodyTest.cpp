/*
 * Checks that net::loggedBody escapes a body and caps the escaped text at 512 characters, adding
 * the full size when it cuts.
 */
#include <gtest/gtest.h>
#include <net/LoggedBody.h>

namespace {

TEST(LoggedBodyTest, CapsAndEscapesABody) {
    struct Case {
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"", ""},
        {"{\"error\": \"refused\"}", "{\\\"error\\\": \\\"refused\\\"}"},
        {"line\r\nnext\tcolumn \\ end", "line\\r\\nnext\\tcolumn \\\\ end"},
        {std::string("\x1B[31mred\0\x7F", 10), "\\u001B[31mred\\u0000\\u007F"},
        {"caf\xC3\xA9 \xFF\xFE", "caf\xC3\xA9 \\xFF\\xFE"},
        {std::string(512, 'a'), std::string(512, 'a')},
        {std::string(513, 'a'), std::string(512, 'a') + "... (513 bytes)"},
        {std::string(1 << 20, '\n'),
         [] {
             // Each newline turns into two characters, so 256 of them fill the 512; the size
             // reported is that of the body before escaping.
             std::string escaped;
             for (int i = 0; i < 256; ++i)
                 escaped += "\\n";
             return escaped + "... (1048576 bytes)";
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::loggedBody(c.body), c.logged) << c.body.substr(0, 40);
}

} // namespace
