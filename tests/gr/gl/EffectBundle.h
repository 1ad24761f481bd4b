#pragma once
// A fresh bundle folder that tests fill with effect and GLSL files.

#include "io/RootsFixture.h"

#include <string>
#include <sys/stat.h>

namespace gr::test {

/// Points the bundle root at a fresh folder; put() writes files into it, creating their folders.
class EffectBundle : public io::test::RootsFixture {
protected:
    /// Writes `content` to the bundle file `name` ("a/b/c.fx" creates "a" and "a/b").
    void put(const std::string& name, const std::string& content) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1))
            ::mkdir(bundle(name.substr(0, slash)).c_str(), 0700);
        io::test::writeFile(bundle(name), content);
    }
};

} // namespace gr::test
