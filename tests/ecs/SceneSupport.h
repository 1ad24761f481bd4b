#pragma once

// Test doubles and a fixture shared by the scene tests: a component that writes its lifecycle calls to a
// journal, and a host with an installed root.

#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/TagSystem.h>
#include <ecs/TypeIdentifier.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace test {

/// The lifecycle calls of the probes, as "<call> <entity name>" or "<call> <entity name>.<label>".
inline std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

/// A component that writes its lifecycle calls to the journal.
class Probe : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Probe"};

    explicit Probe(std::string label = std::string()) : m_label(std::move(label)) {}

    lang::Identifier type() const override { return TYPE; }
    void onAttach() override { write("attach"); }
    void onStart() override { write("start"); }
    void onStop() override { write("stop"); }
    void onDetach() override { write("detach"); }

    /// "<entity name>" or "<entity name>.<label>".
    std::string where() const {
        const std::string entity = getEntity() ? getEntity()->name() : "?";
        return m_label.empty() ? entity : entity + "." + m_label;
    }

protected:
    void write(const std::string& call) const { journal().push_back(call + " " + where()); }

private:
    std::string m_label;
};

/// The factory's creator of probes, registered as "test::Probe".
inline lang::Ptr<ecs::Component> createProbe() {
    return new Probe;
}

/// A clean host for each test: the systems of the test, then a started root entity named "root".
class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        ecs::host::reset();
        ecs::host::getComponentFactory().registerCreator("test::Probe", &createProbe);
        journal().clear();
        addSystems();
        m_root = new ecs::Entity("root");
        ecs::host::detail::setRootEntity(m_root.get());
    }

    void TearDown() override {
        ecs::host::reset();
        journal().clear();
    }

    /// The systems to add before the root is installed: a tag system here.
    virtual void addSystems() {
        m_tagSystem = new ecs::TagSystem;
        ecs::host::addSystem(ecs::TagSystem::TYPE, m_tagSystem.get());
    }

    /// A detached entity named `name` with a probe.
    static lang::Ptr<ecs::Entity> probed(const std::string& name) {
        lang::Ptr<ecs::Entity> entity = new ecs::Entity(name);
        entity->addComponent(new Probe);
        return entity;
    }

    lang::Ptr<ecs::Entity> m_root;
    lang::Ptr<ecs::TagSystem> m_tagSystem;
};

} // namespace test
