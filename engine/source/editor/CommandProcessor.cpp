/*
 * Runs text commands from a console on a tree of tables. execute() splits the line into tokens,
 * finds the handler by its first word and passes it the remaining tokens with the root table. Most
 * handlers here read a quoted path with getPath(), look the table up under the root and then
 * print, change or call it. Failures are answered on the console and by returning -1; success
 * gives 0 or the id of the table concerned. Reading and writing values goes through shownValue()
 * and store(), which treat plain tables and property tables differently.
 */
#include <editor/CommandProcessor.h>

#include "CommandSupport.h"

#include <ecs/Entity.h>
#include <editor/PropertyInstance.h>
#include <editor/detail/Token.h>
#include <editor/detail/Tokenizer.h>
#include <exception>
#include <lang/Property.h>
#include <string>

namespace editor {
namespace {

using detail::Token;

// Adjacent literals join into one string. It is separate from the keywords registered in the
// constructor, so a changed command has to be edited in both places.
const char* const HELP_TEXT = "\tprint <path>\n"
                              "\tlist <path>\n"
                              "\tcreate <type> <path>\n"
                              "\tcreateEntity <path>\n"
                              "\taddComponent <type> <parent-entity-path>\n"
                              "\tremove <path>\n"
                              "\tmove <from-path> <to-under-path>\n"
                              "\tset <path> <value>\n"
                              "\tcall <path>( <arguments> )\n"
                              "\tconvert <path> <type>\n";

// The kind is tested first, so the operator code is read from operator tokens alone.
bool isOperator(const Token& token, Token::Operator code) {
    return token.kind == Token::OPERATOR && token.operatorCode == code;
}

/// The T that `table` shows: its own value when its type is T, the value of the property behind it when
/// its type is lang::Property<T>, else T().
template <class T>
T shownValue(const Table& table) {
    // The exact type match is what permits the cast: data() is untyped storage, and reading it as
    // another type would be undefined.
    if (sameType(table.type(), typeID<T>()))
        return *reinterpret_cast<const T*>(table.data());
    // A property table's data is the instance that wraps the property, not the value, so the value
    // is fetched through it.
    if (sameType(table.type(), typeID<lang::Property<T>>()))
        return reinterpret_cast<const hack::PropertyInstance<T>*>(table.data())->property().get();
    return T();
}

/// Gives `table` the value `value`: straight into its data when its type is T (no table event), else
/// through its type's set operation, which a property table passes on to its property.
template <class T>
void store(Table& table, T value) {
    // The direct write bypasses set(), so nothing that set() triggers happens for a plain table.
    // In the other branch the address of the local copy is passed, which is valid only during the
    // call.
    if (sameType(table.type(), typeID<T>()))
        *reinterpret_cast<T*>(table.data()) = value;
    else
        table.set(typeID<T>(), detail::tableData(&value));
}

} // namespace

CommandProcessor::CommandProcessor() {
    registerKeyword("create", {this, &CommandProcessor::create});
    registerKeyword("createEntity", {this, &CommandProcessor::createEntity});
    registerKeyword("addComponent", {this, &CommandProcessor::addComponent});
    registerKeyword("load", {this, &CommandProcessor::load});
    registerKeyword("remove", {this, &CommandProcessor::remove});
    registerKeyword("move", {this, &CommandProcessor::move});
    registerKeyword("print", {this, &CommandProcessor::print});
    registerKeyword("list", {this, &CommandProcessor::list});
    registerKeyword("set", {this, &CommandProcessor::set});
    registerKeyword("call", {this, &CommandProcessor::call});
    registerKeyword("convert", {this, &CommandProcessor::convert});
    registerKeyword("help", {this, &CommandProcessor::help});
}

void CommandProcessor::registerKeyword(const std::string& keyword, const Handler& handler) {
    // Registering a keyword again replaces its earlier handler.
    m_keywords[keyword] = handler;
}

// An unknown keyword gives an empty handler, which execute() tests before calling.
CommandProcessor::Handler CommandProcessor::findKeyword(const std::string& keyword) const {
    const auto found = m_keywords.find(keyword);
    return found == m_keywords.end() ? Handler() : found->second;
}

// Returns what the handler returns, -1 for an unknown command or a caught exception, and 0 for an
// empty line, which is not echoed.
int CommandProcessor::execute(const std::string& line, Table& root) {
    if (line.empty())
        return 0;
    ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "> %s\n", line.c_str());
    detail::Tokenizer tokens;
    tokens.parse(line, 0); // a line that stops tokenizing runs with an error token where it stopped
    const Token& keyword = tokens[0];
    // Only a bare word can name a command; a quoted one is a STRING token and is answered as not
    // found.
    const Handler handler = keyword.kind == Token::WORD ? findKeyword(keyword.text) : Handler();
    if (handler.empty()) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Command not found.\n");
        return -1;
    }
    // Drops the keyword, so that each handler finds its first argument at tokens[0].
    ++tokens;
    // A line typed into the console must not end the program: whatever a command or the scene work it set
    // off throws is its reply.
    try {
        return handler(tokens, &root);
    } catch (const std::exception& e) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= %s\n", e.what());
        return -1;
    }
}

// Reads a quoted path at the current token and steps past it only on success; after a failure the
// token is still there. Callers add their own console reply, since the error here goes to the log.
bool CommandProcessor::getPath(detail::Tokenizer& tokens, Path& path) const {
    const Token& token = tokens[0];
    if (token.kind != Token::STRING) {
        lang::log::log("editor", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       " <= Expected path encapsulated with '\"'.\n");
        return false;
    }
    unsigned long position = 0;
    if (!path.extract(token.text, position))
        return false;
    ++tokens;
    return true;
}

// Reads a type name, with its scopes, and leaves the tokens after it for the caller. Without a
// word at the front nothing is consumed and the result is INVALID_TYPE_ID.
TypeID CommandProcessor::getType(detail::Tokenizer& tokens, Table* /*root*/) const {
    if (tokens[0].kind != Token::WORD) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "Expected type.");
        return INVALID_TYPE_ID;
    }
    std::string name = tokens[0].text;
    ++tokens;
    // Looking one token ahead means that a scope operator is taken only with a word behind it. The
    // tokens a, ::, b, ::, c become "a::b::c" in two rounds, each stepping over the operator and
    // the word.
    while (isOperator(tokens[0], Token::SCOPE) && tokens[1].kind == Token::WORD) {
        name += "::" + tokens[1].text;
        ++tokens;
        ++tokens;
    }
    return findType(lang::Identifier(name));
}

int CommandProcessor::print(detail::Tokenizer& tokens, Table* root) {
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    const Table* table = detail::lookUp(*root, path);
    if (table == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Path not found.\n");
        return -1;
    }
    table->print();
    return 0;
}

int CommandProcessor::list(detail::Tokenizer& tokens, Table* root) {
    const Table* table = root;
    // An error token or a bare word after the keyword lists the root itself; any other token has
    // to be a quoted path.
    if (tokens[0].kind != Token::ERROR && tokens[0].kind != Token::WORD) {
        Path path;
        if (!getPath(tokens, path)) {
            ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR,
                                 " <= Invalid path, expected path inside double quotes (\"<path>\").\n");
            return -1;
        }
        table = detail::lookUp(*root, path);
        if (table == nullptr) {
            ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Path not found.\n");
            return -1;
        }
    }
    table->print();
    table->printHierarchy(1);
    return 0;
}

int CommandProcessor::set(detail::Tokenizer& tokens, Table* root) {
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR,
                             " <= Invalid path, expected path inside double quotes (\"<path>\").\n");
        return -1;
    }
    Table* table = detail::lookUp(*root, path);
    if (table == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Path not found.\n");
        return -1;
    }
    // assign() reports a refused value on the console and returns nothing, so the id returned
    // below tells that the table was found, not that its value changed.
    assign(tokens, table);
    return table->id();
}

// The token's kind alone picks the type: an INTEGER token is offered as int and is not turned into
// a float here. holdsValueOf() must accept the table before shownValue() and store() are used on
// it.
void CommandProcessor::assign(detail::Tokenizer& tokens, Table* target) {
    const Token& token = tokens[0];
    Table& table = *target;
    const auto refuseType = [] { ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " <= Invalid value type.\n"); };
    switch (token.kind) {
    case Token::WORD: {
        if (!detail::holdsValueOf(&table, typeID<bool>())) {
            refuseType();
        } else if (token.text != "true" && token.text != "false") {
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " <= Boolean only accepts 'true' or 'false'.\n");
        } else {
            const bool value = token.text == "true";
            // A bool table's value is read as a byte: any byte but 0 is true.
            const bool old = sameType(table.type(), typeID<bool>())
                                 ? *reinterpret_cast<const unsigned char*>(table.data()) != 0
                                 : shownValue<bool>(table);
            // The reply comes before the write because the old value is gone afterwards; the
            // number cases below keep the same order.
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " = %s (from %s)\n", value ? "true" : "false",
                                 old ? "true" : "false");
            // Writes exactly 1 or 0, so a byte that held some other true value becomes a proper
            // bool again.
            if (sameType(table.type(), typeID<bool>()))
                *reinterpret_cast<unsigned char*>(table.data()) = value ? 1 : 0;
            else
                store(table, value);
        }
        break;
    }
    case Token::INTEGER:
        if (!detail::holdsValueOf(&table, typeID<int>())) {
            refuseType();
        } else {
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " = %d (from %d)\n", token.intValue, shownValue<int>(table));
            store(table, token.intValue);
        }
        break;
    case Token::FLOAT:
        if (!detail::holdsValueOf(&table, typeID<float>())) {
            refuseType();
        } else {
            // %f takes a double, so both floats are widened explicitly.
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " = %f (from %f)\n", static_cast<double>(token.floatValue),
                                 static_cast<double>(shownValue<float>(table)));
            store(table, token.floatValue);
        }
        break;
    case Token::STRING:
        if (!detail::holdsValueOf(&table, typeID<std::string>())) {
            refuseType();
        } else {
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " = %s\n", token.text.c_str());
            // A plain string table has no set operation: its text is replaced like the numbers above.
            store(table, token.text);
        }
        break;
    // Reached by operators and by the error token, for instance where the line could not be split
    // further.
    default:
        ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, " <= Unknown value type.\n");
        break;
    }
}

// The last path element names the method and the elements before it the table: for the elements a,
// b and run, the method run is called on the table at a, b. Returns the table's id after a call
// and -1 otherwise.
int CommandProcessor::call(detail::Tokenizer& tokens, Table* root) {
    Path path;
    if (!getPath(tokens, path)) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Invalid path.\n");
        return -1;
    }
    const lang::Identifier method = path[path.size() - 1].name;
    Table* table = detail::lookUp(*root, detail::withoutLast(path));
    if (table == nullptr) {
        ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, " <= Path not found.\n");
        return -1;
    }
    ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, "%s", method.text().c_str());
    // Without an opening parenthesis nothing is called, and the command ends in the reply for an
    // undefined function.
    if (isOperator(tokens[0], Token::OPEN)) {
        // Only the table's own type is searched: methods of its parent types are not called on it.
        for (const TypeInfo::MethodType& entry : typeInfo(table->type()).methods) {
            if (entry.name != method)
                continue;
            // The first entry with this name decides: if it has no method to call, the search
            // stops and the function counts as undefined.
            if (!entry.method)
                break;
            // Steps over the parenthesis, so that the method starts reading at its first argument.
            ++tokens;
            entry.method->call(tokens, table->data());
            ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "\n");
            return table->id();
        }
    }
    ZELMAR_CONSOLE_REPLY(PRIORITY_ERROR, "%s <= Undefined function.\n", method.text().c_str());
    return -1;
}

int CommandProcessor::convert(detail::Tokenizer& /*tokens*/, Table* /*root*/) {
    ZELMAR_CONSOLE_REPLY(PRIORITY_WARNING, " <= Command 'convert' has not been implemented.\n");
    return -1;
}

int CommandProcessor::help(detail::Tokenizer& /*tokens*/, Table* /*root*/) {
    // Passed as an argument and not as the format, so a percent sign in the help text would print
    // as it stands.
    ZELMAR_CONSOLE_REPLY(PRIORITY_INFO, "%s", HELP_TEXT);
    return 0;
}

int CommandProcessor::load(detail::Tokenizer& /*tokens*/, Table* /*root*/) {
    return -1;
}

// Gives null both for a path that leads nowhere and for a table of another type, so callers cannot
// tell the two apart.
ecs::Entity* findEntity(const Path& path, Table* root) {
    const Table* table = detail::lookUp(*root, path);
    if (table == nullptr || !detail::isOfType(table->type(), typeID<ecs::Entity>()))
        return nullptr;
    // This cast does not adjust the pointer; it relies on the Entity lying at the start of the
    // table's data.
    return reinterpret_cast<ecs::Entity*>(table->data());
}

// The name stored under the elements "editor", "types", the type and "name", or the type's own
// text when there is no such string. The result is a reference, not a copy: when it comes from the
// table it is valid only while that string exists, and it changes along with it.
const std::string& componentTableName(Table& root, const lang::Identifier& type) {
    Path path;
    for (const char* element : {"editor", "types"})
        path.push_back({Path::Folder::IDENTIFIER, lang::Identifier(element)});
    path.push_back({Path::Folder::IDENTIFIER, type});
    path.push_back({Path::Folder::IDENTIFIER, lang::Identifier("name")});
    const Table* name = detail::lookUp(root, path);
    // Only a plain string table holds a std::string itself; a string property table holds its instance.
    if (name != nullptr && name->data() != nullptr && sameType(name->type(), typeID<std::string>()))
        return *reinterpret_cast<const std::string*>(name->data());
    return type.text();
}

} // namespace editor
