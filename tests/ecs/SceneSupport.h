#pragma once

// Test doubles and a fixture shared by the scene tests: a log listener, a component that writes its
// lifecycle calls to a journal, and a host with an installed root.

#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/TagSystem.h>
#include <ecs/TypeIdentifier.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace test {

/// Every log record while it lives.
class LogCapture : public lang::log::Listener {
public:
    LogCapture() { lang::log::addListener(this); }
    ~LogCapture() override { lang::log::removeListener(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void onLogEvent(const lang::log::Event& event) override {
        records.push_back(event);
        functions.emplace_back(event.function ? event.function : "");
    }

    /// The number of records with this priority, tag and message.
    int count(int priority, const std::string& tag, const std::string& message) const {
        int found = 0;
        for (const lang::log::Event& record : records) {
            found += record.priority == priority && record.tag == tag && record.message == message;
        }
        return found;
    }

    std::vector<lang::log::Event> records;
    /// The function field of each record, which the record itself only points to.
    std::vector<std::string> functions;
};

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

/// The parsed JSON text.
inline util::JSON parsed(const std::string& text) {
    util::JSON value;
    value.parse(text);
    return value;
}

/// The message of the exception of class Expected that `action` throws.
template <class Expected, class Action>
std::string messageOf(const Action& action) {
    try {
        action();
    } catch (const Expected& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("wrong exception: ") + other.what();
    }
    return "nothing thrown";
}

} // namespace test
