#pragma once

#include <lang/FastDelegate.h>
#include <vector>

namespace editor {
class Table;
} // namespace editor

namespace hack {

/// An operation that builds meta tables (such as "editor.types.<name>") under the editor's root table.
using EditorMetaInit = lang::FastDelegate<void(editor::Table&)>;

/// The operations that the editor component runs, in order, on its root table; made on first use.
std::vector<EditorMetaInit>& getEditorMetaInitList();

/// Appends `operation` to the list.
void registerEditorMetaInit(const EditorMetaInit& operation);

} // namespace hack
