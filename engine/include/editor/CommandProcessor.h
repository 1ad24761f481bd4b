#pragma once

#include <editor/Path.h>
#include <editor/TypeID.h>
#include <lang/FastDelegate.h>
#include <lang/Identifier.h>
#include <map>
#include <string>

namespace ecs {
class Entity;
} // namespace ecs

namespace editor {

class Table;

namespace detail {
class Tokenizer;
} // namespace detail

/// Runs the console's command language on the editor database: each line is split into tokens, the first
/// names a keyword, and the keyword's handler reads its arguments and works on the root table it is given.
///
/// ```
/// editor::CommandProcessor commands;
/// editor::Table db("db");
/// commands.execute("create int \"score\"", db); // the id of the new table db.score
/// commands.execute("set \"score\" 0x1F", db);   // " = 31 (from 0)"
/// commands.execute("list", db);                 // every table below db
/// ```
///
/// The keywords, each with its arguments (a path is the path text between double quotes, a type a word or
/// words joined by "::", a value a word, a number or a quoted string):
///
/// | keyword | arguments | does |
/// |---|---|---|
/// | print | a path | logs the table's value under "editor" |
/// | list | an optional path | logs the table's value, then every table below it |
/// | set | a path, a value | gives the table the value |
/// | call | a path ending in a method name, "(", arguments, ")" | calls the method on the table's value |
/// | create | a type, a path | makes a table holding a new value of the type |
/// | createEntity | a path | adds an entity named by the last element below the entity of the rest |
/// | addComponent | a type, the path of an entity | adds a new component of the type to the entity |
/// | remove | a path | takes the entity, component or table out |
/// | move | the path of an entity, the path of another | moves the first entity below the second |
/// | help | none | lists the commands |
/// | convert, load | none | not implemented |
///
/// Replies are log records under the tag "console" (the console logger shows them in the console): the
/// line itself first as "> <line>", failures starting with " <= ", value echoes with " = ". Commands
/// return -1 on failure; print, list and help return 0; set, call, create, createEntity, addComponent and
/// move the id of the table they worked on or made; remove returns 0. The commands that change the entity
/// tree flush the frame's events at once, so that the editor component's mirror of the scene has caught up
/// when they look for the new tables; remove leaves its change to the next flush.
///
/// No exception leaves execute: one thrown by a command, or by the scene work it set off, is logged as
/// " <= <message>" and the line returns -1. Main thread only.
class CommandProcessor {
public:
    /// The handler of a keyword: reads its arguments from the tokenizer, which stands on the first token
    /// after the keyword, and works on the root table.
    using Handler = lang::FastDelegate<int(detail::Tokenizer&, Table*)>;

    /// Registers the twelve built-in keywords: create, createEntity, addComponent, load, remove, move,
    /// print, list, set, call, convert and help.
    CommandProcessor();
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    /// Stores `handler` under `keyword` (compared byte-wise), replacing any handler stored there.
    void registerKeyword(const std::string& keyword, const Handler& handler);
    /// The handler stored under `keyword`, or an empty delegate.
    Handler findKeyword(const std::string& keyword) const;

    /// Runs `line` on `root`. An empty line returns 0 and logs nothing; a line whose first token is no
    /// registered keyword logs "Command not found." and returns -1.
    int execute(const std::string& line, Table& root);

    /// Reads the quoted path at the tokens' cursor into `path` and moves past it. A token that is no quoted
    /// string logs " <= Expected path encapsulated with '\"'." under "editor"; a text that is no path fails
    /// without a record.
    bool getPath(detail::Tokenizer& tokens, Path& path) const;
    /// Reads a type name at the tokens' cursor (a word, or words joined by "::") and moves past it: the type
    /// of that name or short name, else INVALID_TYPE_ID. A token that is no word logs "Expected type." and
    /// is not consumed.
    TypeID getType(detail::Tokenizer& tokens, Table* root) const;

    /// The commands; see the table above.
    int print(detail::Tokenizer& tokens, Table* root);
    int list(detail::Tokenizer& tokens, Table* root);
    int set(detail::Tokenizer& tokens, Table* root);
    int call(detail::Tokenizer& tokens, Table* root);
    int convert(detail::Tokenizer& tokens, Table* root);
    int help(detail::Tokenizer& tokens, Table* root);
    int load(detail::Tokenizer& tokens, Table* root);
    int create(detail::Tokenizer& tokens, Table* root);
    int createEntity(detail::Tokenizer& tokens, Table* root);
    int addComponent(detail::Tokenizer& tokens, Table* root);
    int remove(detail::Tokenizer& tokens, Table* root);
    int move(detail::Tokenizer& tokens, Table* root);

    /// Gives `target` the value at the tokens' cursor, replying " = <new> (from <old>)": true or false to a
    /// bool table, an integer to an int table, a float to a float table, a quoted string to a string table.
    /// A table of a type derived from one of these (a property table) takes the value through its type's
    /// set operation. Anything else is refused with a reply and changes nothing.
    void assign(detail::Tokenizer& tokens, Table* target);

private:
    std::map<std::string, Handler> m_keywords;
};

/// The entity that the table at `path` below `root` refers to, or null when there is no such table or it
/// refers to no entity.
ecs::Entity* findEntity(const Path& path, Table* root);

/// The name of the table that mirrors a component of type `type` below its entity's table: the text of the
/// string table "editor.types.<type>.name" below `root` when there is one (the short name of the editor's
/// engine types, such as "transform"), else the type's own text.
const std::string& componentTableName(Table& root, const lang::Identifier& type);

} // namespace editor
