/*
 * Fills the table of GL entry points and sums and names its per-function call counts. Core
 * functions are linked directly, while extension functions stay unresolved until loadExtensions()
 * is called with a lookup.
 */
#include <gr/gles2/GLTable.h>

namespace gr::gles2 {

namespace {

// Indexed by GLFunction, so the core list must come before the extension list just as in the enum;
// the assertion below compares only the number of entries.
const char* const FUNCTION_NAMES[] = {
#define ZELMAR_GL_NAME(result, method, symbol, parameters, arguments) #symbol,
    ZELMAR_GLES2_CORE_FUNCTIONS(ZELMAR_GL_NAME) ZELMAR_GLES2_EXTENSION_FUNCTIONS(ZELMAR_GL_NAME)
#undef ZELMAR_GL_NAME
};

static_assert(sizeof(FUNCTION_NAMES) / sizeof(FUNCTION_NAMES[0]) == static_cast<int>(GLFunction::COUNT));

} // namespace

GLTable::GLTable() {
#define ZELMAR_GL_CORE_ENTRY(result, method, symbol, parameters, arguments) m_entries.method = &::symbol;
    ZELMAR_GLES2_CORE_FUNCTIONS(ZELMAR_GL_CORE_ENTRY)
#undef ZELMAR_GL_CORE_ENTRY
}

// Stores whatever the lookup answers, so an entry is null when the lookup gives null.
void GLTable::loadExtensions(ProcLookup lookup) {
#define ZELMAR_GL_LOAD_ENTRY(result, method, symbol, parameters, arguments)                                  \
    m_entries.method = reinterpret_cast<decltype(m_entries.method)>(lookup(#symbol));
    ZELMAR_GLES2_EXTENSION_FUNCTIONS(ZELMAR_GL_LOAD_ENTRY)
#undef ZELMAR_GL_LOAD_ENTRY
}

std::uint64_t GLTable::totalCalls() const {
    std::uint64_t total = 0;
    for (std::uint64_t count : m_counts)
        total += count;
    return total;
}

void GLTable::resetCounts() {
    for (std::uint64_t& count : m_counts)
        count = 0;
}

const char* GLTable::name(GLFunction function) {
    int index = static_cast<int>(function);
    if (index < 0 || index >= static_cast<int>(GLFunction::COUNT))
        return "";
    return FUNCTION_NAMES[index];
}

// Built on the first call, and shared by all callers.
GLTable& gl() {
    static GLTable table;
    return table;
}

} // namespace gr::gles2
