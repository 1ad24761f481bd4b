/*
 * Collects the command line arguments into two lists, skipping null entries and a null array.
 */
#include <framework/OSInterface.h>

namespace framework {

OSInterface::OSInterface(int argc, char* argv[]) {
    for (int i = 0; i < argc && argv; ++i) {
        if (argv[i]) {
            m_argv.push_back(argv[i]);
            m_arguments.emplace_back(argv[i]);
        }
    }
}

} // namespace framework
