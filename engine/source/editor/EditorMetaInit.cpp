#include <editor/EditorMetaInit.h>

#include <editor/TypeRegistry.h>

namespace hack {

std::vector<EditorMetaInit>& getEditorMetaInitList() {
    editor::detail::ensureRegistered(); // the editor's types add theirs first
    static auto* const list = new std::vector<EditorMetaInit>;
    return *list;
}

void registerEditorMetaInit(const EditorMetaInit& operation) {
    getEditorMetaInitList().push_back(operation);
}

} // namespace hack
