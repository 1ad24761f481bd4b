/*
 * Turns shader parameter types into their names through a table indexed by the enum value.
 */
#include <gr/Shader.h>

namespace gr {

namespace {

// The order must follow ParamType: an entry out of place would give wrong names without any error.
const char* const PARAM_NAMES[Shader::PARAM_COUNT] = {
    "NONE",      "CAMERAP",    "WORLDTM",     "VIEWTM",       "VIEWTMINV",      "VIEWPROJTM",
    "PROJTM",    "TOTALTM",    "BONEWORLDTM", "TIME",         "LIGHTP0",        "LIGHTP1",
    "LIGHTP2",   "LIGHTP3",    "LIGHTP4",     "LIGHTP5",      "LIGHTP6",        "LIGHTP7",
    "LIGHTC0",   "LIGHTC1",    "LIGHTC2",     "LIGHTC3",      "LIGHTC4",        "LIGHTC5",
    "LIGHTC6",   "LIGHTC7",    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES",
    "DT_NORMAL", "DT_DIFFUSE", "DT_SPECULAR", "DT_TEX0",      "DT_TEX1",        "DT_TEX2",
    "DT_TEX3",   "DT_TANGENT",
};

} // namespace

const char* Shader::toString(ParamType type) {
    // Values outside the table yield an empty string, so callers never receive null.
    if (type < 0 || type >= PARAM_COUNT)
        return "";
    return PARAM_NAMES[type];
}

} // namespace gr
