#pragma once

// What the application's benchmarks run on: a 1024 x 768 headless screen, the generated bundle and a fresh
// application-data folder, made once per program.

#include "io/TestFiles.h"

#include <cstdlib>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>

namespace appbench {

struct HeadlessAppScene {
    HeadlessAppScene() {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        io::detail::setBundlePath(DASHMOOR_BUNDLE_DIR "/");
        io::detail::setAppdataPath(folder.path() + "/");
        io::detail::setFileCachePath(folder.path() + "/");
        context = gr::gles2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, &present);
    }

    static void present() {}

    const int gles2 = ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0); // before the host starts
    io::test::TemporaryFolder folder;
    gr::gles2::HeadlessGLHost host{1024, 768};
    lang::Ptr<gr::Context> context;
};

/// The program's one scene.
inline HeadlessAppScene& headlessAppScene() {
    static HeadlessAppScene instance;
    return instance;
}

} // namespace appbench
