#pragma once

// A scene for the editor component: the root "host" with its child "app" installed in the host, and the
// entity "debug" below "app" carrying an editor made from scene data.

#include "TablePaths.h"

#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <editor/Editor.h>
#include <editor/Table.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/Ptr.h>
#include <string>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <vector>

namespace editortest {

class EditorScene : public testing::Test {
protected:
    void SetUp() override {
        lang::event::clearEvents();
        ecs::host::reset();
        ecs::Editor::registerType();
        root = new ecs::Entity("host");
        ecs::host::detail::setRootEntity(root.get());
        app = root->addChild(new ecs::Entity("app"));
        ecs::App::flushEvents(0);
    }

    void TearDown() override {
        ecs::host::reset();
        lang::event::clearEvents();
    }

    /// Adds the entity "debug" with an editor, read from scene data, below `parent`, flushes, and keeps the
    /// editor in `editor`.
    ecs::Entity* addEditor(ecs::Entity* parent) {
        const lang::Ptr<ecs::Entity> entity = new ecs::Entity;
        entity->deserialize(support::parsed(R"({"name": "debug", "comps": [{"type": "ecs::Editor"}]})"));
        parent->addChild(entity.get());
        ecs::App::flushEvents(0);
        editor = editorOf(entity.get());
        return entity.get();
    }

    static ecs::Editor* editorOf(const ecs::Entity* entity) {
        return static_cast<ecs::Editor*>(entity->findComponent(ecs::Editor::TYPE));
    }

    /// The table at `text` below the editor's "db", or null.
    editor::Table* table(const std::string& text) const { return findTableAt(editor->db(), text); }

    /// The messages logged under `tag` since `log` started.
    static std::vector<std::string> messages(const support::LogCapture& log, const std::string& tag) {
        std::vector<std::string> found;
        for (const lang::log::Event& record : log.records) {
            if (record.tag == tag)
                found.push_back(record.message);
        }
        return found;
    }

    /// The console replies of `line`: its messages under "console" after the echo of the line.
    std::vector<std::string> reply(const std::string& line, int* result = nullptr) {
        support::LogCapture log;
        const int value = editor->parse(line);
        if (result)
            *result = value;
        std::vector<std::string> found = messages(log, "console");
        if (!found.empty() && found.front() == "> " + line + "\n")
            found.erase(found.begin());
        return found;
    }

    lang::Ptr<ecs::Entity> root;
    ecs::Entity* app = nullptr;
    ecs::Editor* editor = nullptr;
};

} // namespace editortest
