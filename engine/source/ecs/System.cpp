/*
 * Keeps the ordered list of components attached to a system and lets components leave while the
 * list is being walked. Removal blanks an entry instead of erasing it, so indices stay put;
 * closeUp() later squeezes the blanks out and renumbers, but does nothing while a Walk is open. A
 * component's index lies in its own m_systemPlace, or in m_entries when it is listed more than
 * once or its place could not be claimed.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ecs/System.h>
#include <lang/Log.h>
#include <optional>
#include <type_traits>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(float)> System::UPDATE_INPUT;
const lang::event::Event<void(float)> System::UPDATE_LOGIC;
const lang::event::Event<void(float)> System::UPDATE_PRE_RENDER;
const lang::event::Event<void(gr::Context*)> System::UPDATE_RENDER;

System::~System() {
    closeUp();
    if (m_components.empty()) {
        return;
    }
    lang::log::log("System", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Destructing system with %zd attached components, detaching...",
                   static_cast<std::make_signed_t<std::size_t>>(m_components.size()));
    // Goes from the end and skips the blanks, which closeUp() leaves in place if a walk is still
    // open.
    for (std::size_t i = m_components.size(); i-- > 0;) {
        if (m_components[i]) {
            m_components[i]->m_systemPlace.release(this);
            m_components[i]->detachSystem(this, false);
        }
    }
    m_components.clear();
    m_entries.clear();
}

System::Walk::~Walk() {
    // With 10 entries, 5 blanks are tolerated (10 > 10 is false) and the sixth triggers the
    // clean-up (12 > 10).
    if (--m_system.m_walks == 0 && 2 * m_system.m_emptied > m_system.m_components.size()) {
        m_system.closeUp();
    }
}

const std::vector<lang::Ptr<Component>>& System::components() const {
    closeUp();
    return m_components;
}

void System::add(Component* component) {
    const auto latest = static_cast<std::uint32_t>(m_components.size());
    if (component->m_systemPlace.release(this)) {
        // A second entry: the index takes over.
        m_entries.tryEmplace(component, Entries{latest, 2});
    } else if (Entries* entries = m_entries.find(component)) {
        entries->latest = latest;
        ++entries->count;
    } else if (!component->m_systemPlace.claim(this, latest)) {
        m_entries.tryEmplace(component, Entries{latest, 1});
    }
    m_components.emplace_back(component);
}

void System::remove(Component* component) {
    Entries entries{};
    if (const std::optional<std::uint32_t> place = component->m_systemPlace.release(this)) {
        entries = Entries{*place, 1};
    } else if (const Entries* found = m_entries.find(component)) {
        entries = *found;
        m_entries.erase(component);
    } else {
        return;
    }
    const lang::Ptr<Component> held(component); // released once the list is consistent again
    // A single entry is found directly by its index. For several, only the latest index is known,
    // so the whole list is searched.
    if (entries.count == 1) {
        m_components[entries.latest] = nullptr;
        ++m_emptied;
    } else {
        for (lang::Ptr<Component>& entry : m_components) {
            if (entry.get() == component) {
                entry = nullptr;
                ++m_emptied;
            }
        }
    }
    if (m_walks == 0 && 2 * m_emptied > m_components.size()) {
        closeUp();
    }
}

void System::closeUp() const {
    if (m_emptied == 0 || m_walks > 0) {
        return;
    }
    m_components.erase(std::remove(m_components.begin(), m_components.end(), nullptr), m_components.end());
    m_emptied = 0;
    // Going upwards leaves the highest index in latest for a component that is listed several
    // times.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* component = m_components[i].get();
        if (std::uint32_t* place = component->m_systemPlace.placeFor(this)) {
            *place = static_cast<std::uint32_t>(i);
        } else if (Entries* entries = m_entries.find(component)) {
            entries->latest = static_cast<std::uint32_t>(i);
        }
    }
}

} // namespace ecs
