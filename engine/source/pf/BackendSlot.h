#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace pf::detail {

/// The process-wide back end of one device service: the desktop one, made on first use, until a test or
/// the headless shell installs another. Callers hold the back end they got for the whole of a call, so
/// replacing it never pulls it from under them. Any thread.
template <class Backend>
class BackendSlot {
public:
    explicit BackendSlot(std::function<std::shared_ptr<Backend>()> makeDesktop)
        : m_makeDesktop(std::move(makeDesktop)) {}

    std::shared_ptr<Backend> get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_backend) {
            m_backend = m_makeDesktop();
        }
        return m_backend;
    }

    /// Installs `backend`; null brings the desktop one back at the next get().
    void set(std::shared_ptr<Backend> backend) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_backend = std::move(backend);
    }

private:
    std::mutex m_mutex;
    std::function<std::shared_ptr<Backend>()> m_makeDesktop;
    std::shared_ptr<Backend> m_backend;
};

} // namespace pf::detail
