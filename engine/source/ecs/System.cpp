#include <algorithm>
#include <cstddef>
#include <ecs/System.h>
#include <iterator>
#include <lang/Log.h>
#include <type_traits>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(float)> System::UPDATE_INPUT;
const lang::event::Event<void(float)> System::UPDATE_LOGIC;
const lang::event::Event<void(float)> System::UPDATE_PRE_RENDER;
const lang::event::Event<void(gr::Context*)> System::UPDATE_RENDER;

System::~System() {
    if (m_components.empty()) {
        return;
    }
    lang::log::log("System", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Destructing system with %zd attached components, detaching...",
                   static_cast<std::make_signed_t<std::size_t>>(m_components.size()));
    for (std::size_t i = m_components.size(); i-- > 0;) {
        m_components[i]->detachSystem(this, false);
    }
    m_components.clear();
    m_entries.clear();
}

void System::add(Component* component) {
    m_components.emplace_back(component);
    ++m_entries[component];
}

void System::remove(Component* component) {
    const auto found = m_entries.find(component);
    if (found == m_entries.end()) {
        return;
    }
    const std::size_t entries = found->second;
    m_entries.erase(found);
    const lang::Ptr<Component> held(component); // released once the list is consistent again
    if (entries == 1) {
        const auto last = std::find(m_components.rbegin(), m_components.rend(), component);
        m_components.erase(std::next(last).base());
    } else {
        m_components.erase(std::remove(m_components.begin(), m_components.end(), component),
                           m_components.end());
    }
}

} // namespace ecs
