/*
 * Ties the numeric values of the shader parameters to their names, and the vertex data parameters
 * to the streams of VertexFormat. Renumbering either enumeration breaks these tests.
 */
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <gtest/gtest.h>
#include <string>

using gr::Shader;

// The table gives the ends of each numbered run; 38 and -1 lie just outside the range and yield an
// empty string, not null.
TEST(Shader, ParameterNamesByValue) {
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {0, "NONE"},        {1, "CAMERAP"},  {2, "WORLDTM"},     {3, "VIEWTM"},      {4, "VIEWTMINV"},
        {5, "VIEWPROJTM"},  {6, "PROJTM"},   {7, "TOTALTM"},     {8, "BONEWORLDTM"}, {9, "TIME"},
        {10, "LIGHTP0"},    {17, "LIGHTP7"}, {18, "LIGHTC0"},    {25, "LIGHTC7"},    {26, "DT_POSITION"},
        {31, "DT_DIFFUSE"}, {33, "DT_TEX0"}, {37, "DT_TANGENT"}, {38, ""},           {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Shader::toString(static_cast<Shader::ParamType>(c.type)), c.name) << c.type;
}

TEST(Shader, EveryLightHasItsNumberedName) {
    for (int i = 0; i < 8; ++i) {
        // Comparing with a std::string compares the characters, not the pointers.
        EXPECT_EQ(Shader::toString(static_cast<Shader::ParamType>(Shader::LIGHTP0 + i)),
                  "LIGHTP" + std::to_string(i));
        EXPECT_EQ(Shader::toString(static_cast<Shader::ParamType>(Shader::LIGHTC0 + i)),
                  "LIGHTC" + std::to_string(i));
    }
}

TEST(Shader, VertexDataParametersAreNamedLikeTheVertexStreams) {
    for (int type = 0; type < gr::VertexFormat::DT_SIZE; ++type) {
        EXPECT_STREQ(Shader::toString(static_cast<Shader::ParamType>(Shader::DT_POSITION + type)),
                     gr::VertexFormat::toString(static_cast<gr::VertexFormat::DataType>(type)))
            << type;
    }
    // Twelve streams in a row: 26 + 11 = 37. Adding the stream's number to DT_POSITION works only
    // while both enumerations keep the same order.
    EXPECT_EQ(Shader::DT_POSITION, 26);
    EXPECT_EQ(Shader::DT_TANGENT, 37);
}
