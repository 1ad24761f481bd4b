#pragma once

#include <editor/Path.h>
#include <editor/Table.h>
#include <gtest/gtest.h>
#include <string>

namespace editortest {

/// The path that `text` reads as; a text that is no path fails the test.
inline editor::Path tablePath(const std::string& text) {
    editor::Path path;
    unsigned long position = 0;
    EXPECT_TRUE(path.extract(text, position)) << text;
    return path;
}

/// The table at `text` below `root`, or null.
inline editor::Table* findTableAt(editor::Table& root, const std::string& text) {
    unsigned long position = 0;
    return root.findTable(tablePath(text), position);
}

} // namespace editortest
