#pragma once

#include <gr/gles2/GL_Pass.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace gr::gles2 {

/// A named technique of an effect: its passes in effect-file order.
class GL_Technique : public lang::Object {
public:
    explicit GL_Technique(const std::string& name) : m_name(name) {}
    /// Copies the name and clones every pass (GL_Pass::clone()): the copy has passes of its own that
    /// share the programs.
    GL_Technique(const GL_Technique& other);
    GL_Technique& operator=(const GL_Technique&) = delete;

    const std::string& name() const { return m_name; }

    /// Appends a pass; the technique keeps a reference.
    void addPass(GL_Pass* pass) { m_passes.emplace_back(pass); }
    int passCount() const { return static_cast<int>(m_passes.size()); }
    /// Pass `index`, 0 to passCount() - 1.
    GL_Pass* getPass(int index) const { return m_passes[static_cast<std::size_t>(index)].get(); }

private:
    std::string m_name;
    std::vector<lang::Ptr<GL_Pass>> m_passes;
};

} // namespace gr::gles2
