#include <editor/EditorMetaInit.h>

namespace hack {

std::vector<EditorMetaInit>& getEditorMetaInitList() {
    static auto* const list = new std::vector<EditorMetaInit>;
    return *list;
}

void registerEditorMetaInit(const EditorMetaInit& operation) {
    getEditorMetaInitList().push_back(operation);
}

} // namespace hack
