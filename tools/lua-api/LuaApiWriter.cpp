#include "tools/lua-api/LuaApiWriter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

using luabridge::ApiCatalogue;
using luabridge::ApiForm;
using luabridge::ApiMember;
using luabridge::ApiScope;
using luabridge::MemberKind;
using luabridge::ValueKind;

namespace
{
    // The standard tables the API extends (math): their own declarations come with the language
    // server and must not be replaced.
    const std::set<std::string> standardTables = {"coroutine", "debug",  "io",    "math", "os",
                                                  "package",   "string", "table", "utf8"};

    // What a member's kind cannot say and a script writer would otherwise find out the hard way,
    // by "Scope.name": shown below the class's table and beside the field for the language server.
    const std::map<std::string, std::string> memberNotes = {
        {"ScriptComponent.name",
         "the class name that the script refresh recorded in this component's data at start-up or when "
         "the script's file changed. Every entity of a running scene is a copy (switching to a scene "
         "copies its stored world; Instantiate copies an archetype) and a copy records no name, so a "
         "running script reads \"\" here: tell scripts apart by a field of their own instead."},
    };

    // The special members that the script-data serialisation uses on every class.
    const std::set<std::string> specialMembers = {"__ctype", "__type", "__defaultCtor"};

    // Metamethods as the language server names its operators, with the operator's text in the
    // reference ("%" is the instance, "@" the other operand).
    struct Operator
    {
        const char* name;
        const char* text;
        bool unary;
    };
    const std::map<std::string, Operator> operators = {
        {"__add", {"add", "% + @", false}},
        {"__sub", {"sub", "% - @", false}},
        {"__mul", {"mul", "% * @", false}},
        {"__div", {"div", "% / @", false}},
        {"__mod", {"mod", "% % @", false}},
        {"__pow", {"pow", "% ^ @", false}},
        {"__idiv", {"idiv", "% // @", false}},
        {"__concat", {"concat", "% .. @", false}},
        {"__unm", {"unm", "-%", true}},
        {"__len", {"len", "#%", true}},
        {"__call", {"call", "%(@)", false}},
        {"__eq", {nullptr, "% == @", false}},
        {"__lt", {nullptr, "% < @", false}},
        {"__le", {nullptr, "% <= @", false}},
        {"__tostring", {nullptr, "tostring(%)", true}},
    };

    bool IsMetamethod(const ApiMember& m)
    {
        return m.kind == MemberKind::Method && operators.count(m.name) != 0;
    }

    // The order of members within a scope: how it is made, what it holds, what it does, then the
    // constants, operators and the special members.
    int Group(const ApiMember& m)
    {
        if (specialMembers.count(m.name))
            return 6;
        if (IsMetamethod(m))
            return 5;
        switch (m.kind)
        {
        case MemberKind::Constructor:
            return 0;
        case MemberKind::Data:
        case MemberKind::Property:
            return 1;
        case MemberKind::Function:
        case MemberKind::Method:
        case MemberKind::MethodAndStatic:
            return 2;
        case MemberKind::StaticFunction:
            return 3;
        case MemberKind::Constant:
            return 4;
        }
        return 7;
    }

    std::string Lower(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    bool IsIdentifier(const std::string& name)
    {
        static const std::set<std::string> keywords = {
            "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
            "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
        if (name.empty() || keywords.count(name) || std::isdigit(static_cast<unsigned char>(name[0])))
            return false;
        return std::all_of(name.begin(), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    }

    // The scopes in reference order: alphabetical, letter case aside.
    std::vector<ApiScope> SortedScopes(const ApiCatalogue& catalogue)
    {
        std::vector<ApiScope> scopes = catalogue.Scopes();
        for (const ApiMember& m : catalogue.Members())
        {
            const bool known = m.scope.empty() || std::any_of(scopes.begin(), scopes.end(),
                                                              [&](const ApiScope& s) { return s.path == m.scope; });
            if (!known)
                scopes.push_back({m.scope, false, nullptr});
        }
        std::stable_sort(scopes.begin(), scopes.end(),
                         [](const ApiScope& a, const ApiScope& b)
                         { return std::make_pair(Lower(a.path), a.path) < std::make_pair(Lower(b.path), b.path); });
        return scopes;
    }

    std::vector<ApiMember> MembersOf(const ApiCatalogue& catalogue, const std::string& scope)
    {
        std::vector<ApiMember> members;
        for (const ApiMember& m : catalogue.Members())
            if (m.scope == scope)
                members.push_back(m);
        std::stable_sort(members.begin(), members.end(),
                         [](const ApiMember& a, const ApiMember& b) { return Group(a) < Group(b); });
        return members;
    }

    // A kind as the language server writes types; the reference uses the same words.
    std::string TypeName(const ApiCatalogue& catalogue, const ValueKind& kind)
    {
        std::string name;
        switch (kind.tag)
        {
        case ValueKind::Nothing:
            return "nil";
        case ValueKind::Any:
        case ValueKind::Varargs:
            return "any";
        case ValueKind::Boolean:
            name = "boolean";
            break;
        case ValueKind::Integer:
            name = "integer";
            break;
        case ValueKind::Number:
            name = "number";
            break;
        case ValueKind::String:
            name = "string";
            break;
        case ValueKind::Class:
            name = catalogue.ClassName(kind.classKey);
            if (name.empty())
                name = "userdata"; // a class the API never registers
            break;
        }
        if (kind.list)
            name += "[]";
        return kind.orNil ? name + "?" : name;
    }

    bool TakesVarargs(const ApiMember& m)
    {
        return !m.arguments.empty() && m.arguments.front().tag == ValueKind::Varargs;
    }

    bool IsCallable(const ApiMember& m)
    {
        return m.kind == MemberKind::Function || m.kind == MemberKind::Method || m.kind == MemberKind::StaticFunction ||
               m.kind == MemberKind::MethodAndStatic;
    }

    // Every way the member is called: the recorded one first.
    std::vector<ApiForm> FormsOf(const ApiMember& m)
    {
        std::vector<ApiForm> forms = {{m.arguments, m.result}};
        forms.insert(forms.end(), m.otherForms.begin(), m.otherForms.end());
        return forms;
    }

    // The member as called in one of its forms.
    ApiMember InForm(const ApiMember& m, const ApiForm& form)
    {
        ApiMember one = m;
        one.arguments = form.arguments;
        one.result = form.result;
        one.otherForms.clear();
        return one;
    }

    // What the method form of a member takes after its instance.
    std::vector<ValueKind> MethodArguments(const ApiMember& m)
    {
        if (m.kind != MemberKind::MethodAndStatic || m.arguments.empty() || TakesVarargs(m))
            return m.arguments;
        return std::vector<ValueKind>(m.arguments.begin() + 1, m.arguments.end());
    }

    // --- The reference ---------------------------------------------------------------------------

    std::string Anchor(const std::string& heading)
    {
        std::string anchor;
        for (char c : Lower(heading))
        {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                anchor += c;
            else if (c == ' ')
                anchor += '-';
        }
        return anchor;
    }

    std::string ArgumentList(const ApiCatalogue& catalogue, const std::vector<ValueKind>& arguments)
    {
        std::string list;
        for (const ValueKind& kind : arguments)
        {
            if (!list.empty())
                list += ", ";
            list += kind.tag == ValueKind::Varargs ? "..." : TypeName(catalogue, kind);
        }
        return list;
    }

    // A result in the reference: a class links to its section.
    std::string ResultText(const ApiCatalogue& catalogue, const ValueKind& kind)
    {
        if (kind.tag == ValueKind::Nothing)
            return "nothing";
        const std::string name = kind.tag == ValueKind::Class ? catalogue.ClassName(kind.classKey) : std::string();
        if (name.empty())
            return TypeName(catalogue, kind);
        return "[" + name + "](#" + Anchor(name) + ")" + (kind.list ? "[]" : "") + (kind.orNil ? " or nil" : "");
    }

    // The name scripts use for an instance in the examples: the class's first letter.
    std::string InstanceName(const std::string& scope)
    {
        const std::size_t dot = scope.rfind('.');
        const char first = scope[dot == std::string::npos ? 0 : dot + 1];
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(first))));
    }

    std::string Qualified(const std::string& scope, const std::string& name)
    {
        return scope.empty() ? name : scope + "." + name;
    }

    std::string KindText(const ApiMember& m)
    {
        if (IsMetamethod(m))
            return "operator";
        switch (m.kind)
        {
        case MemberKind::Function:
            return "function";
        case MemberKind::Method:
            return "method";
        case MemberKind::StaticFunction:
            return "static function";
        case MemberKind::MethodAndStatic:
            return "method and static function";
        case MemberKind::Constructor:
            return "constructor";
        case MemberKind::Property:
            return m.writable ? "property" : "property, read-only";
        case MemberKind::Data:
            return m.writable ? "field" : "field, read-only";
        case MemberKind::Constant:
            return "constant";
        }
        return "";
    }

    std::string FormUseText(const ApiCatalogue& catalogue, const ApiMember& m, bool onClass)
    {
        const std::string self = InstanceName(m.scope.empty() ? "x" : m.scope);
        const std::string args = ArgumentList(catalogue, m.arguments);
        if (IsMetamethod(m))
        {
            const std::string operand = args.empty() || TakesVarargs(m) ? "any" : args;
            std::string text;
            for (const char* c = operators.at(m.name).text; *c; ++c)
                text += *c == '%' ? self : *c == '@' ? operand : std::string(1, *c);
            return text;
        }
        switch (m.kind)
        {
        case MemberKind::Function:
        case MemberKind::StaticFunction:
            return Qualified(m.scope, m.name) + "(" + args + ")";
        case MemberKind::Method:
            return self + ":" + m.name + "(" + args + ")";
        case MemberKind::MethodAndStatic:
        {
            std::vector<ValueKind> rest = MethodArguments(m);
            return self + ":" + m.name + "(" + ArgumentList(catalogue, rest) + ")`, `" + Qualified(m.scope, m.name) +
                   "(" + args + ")";
        }
        case MemberKind::Constructor:
            return m.scope + "(" + args + ")";
        case MemberKind::Property:
        case MemberKind::Data:
            return onClass ? self + "." + m.name : Qualified(m.scope, m.name);
        case MemberKind::Constant:
            return Qualified(m.scope, m.name);
        }
        return m.name;
    }

    // Each form on a line of its own.
    std::string UseText(const ApiCatalogue& catalogue, const ApiMember& m, bool onClass)
    {
        std::string text;
        for (const ApiForm& form : FormsOf(m))
            text += (text.empty() ? "" : "`<br>`") + FormUseText(catalogue, InForm(m, form), onClass);
        return text;
    }

    // One result when every form gives the same; else each form's, on the lines of the forms.
    std::string ResultColumn(const ApiCatalogue& catalogue, const ApiMember& m)
    {
        if (m.kind == MemberKind::Constant && !m.value.empty())
            return TypeName(catalogue, m.result) + " `" + m.value + "`";
        const std::vector<ApiForm> forms = FormsOf(m);
        const bool same = std::all_of(forms.begin(), forms.end(),
                                      [&](const ApiForm& form) { return form.result == m.result; });
        if (same)
            return ResultText(catalogue, m.result);
        std::string text;
        for (const ApiForm& form : forms)
            text += (text.empty() ? "" : "<br>") + ResultText(catalogue, form.result);
        return text;
    }

    std::size_t CountNames(const ApiCatalogue& catalogue)
    {
        return catalogue.Members().size();
    }
} // namespace

namespace LuaApiWriter
{
    std::string Reference(const ApiCatalogue& catalogue)
    {
        const std::vector<ApiScope> scopes = SortedScopes(catalogue);
        std::size_t namespaces = 0, classes = 0;
        for (const ApiScope& s : scopes)
            ++(s.isClass ? classes : namespaces);

        std::ostringstream out;
        out << "# Lua API reference\n\n"
               "Every name the engine gives scripts, as the binder registers it: "
            << namespaces << " namespaces, " << classes << " classes,\n"
            << CountNames(catalogue)
            << " names. Written by `tools/check-lua-api.sh --write` from what the binder records while the\n"
               "scripting system starts (the kinds come from the C++ signatures); CI fails when this file or\n"
               "`docs/lua-api.lua` (the same API for Lua language servers) differs from what the tool writes.\n"
               "Do not edit either by hand. How scripts use the API: `docs/guide.md`; how it is registered and\n"
               "what each binding does where the behaviour was open: `docs/lua-binding.md`.\n\n"
               "Kinds, as the binder converts arguments: `number`; `integer` (a number with an integer value);\n"
               "`boolean` (any value: nil and false are false); `string` (a string or a number; another value\n"
               "reads as \"\"); `string?` (nil passes none); a class name (an instance of that class; nil is an\n"
               "error, \"nil passed to reference\"); `Class?` (an instance or nil); `number?` (a number, or\n"
               "nil for none); `T[]` (a table of T at 1, 2, ...); `nil` (a place that is not read); `any` (any\n"
               "Lua value). A function that can be called in several ways lists each, one per line. A result\n"
               "\"or nil\" is nil when there is no object.\n"
               "In the examples, a lower-case letter stands for an instance of the class (`v:length()`).\n\n"
               "Besides the bound names, the runtime gives every script instance table the field `entity`\n"
               "(the `Entity` it belongs to), and makes the table `Globals`, shared by scripts and the\n"
               "console's `set`.\n\n"
               "A string that names an asset (`EntityManager.Instantiate`, `SceneSystem.LoadScene`, ...) is the\n"
               "file's name with its extension, in any case (`\"Crate.json\"`; `\"Crate\"` names nothing), a path\n"
               "that ends in it (`\"Archetypes/Crate.json\"`, `\"Archetypes\\\\Crate.json\"`), or its key\n"
               "(`\".\\\\content\\\\archetypes\\\\crate.json\"`). A name that several files bear names none, except\n"
               "where just one of them is of the kind asked for: `EntityManager.Instantiate` and `InstantiateAt`\n"
               "take the one archetype among them.\n\n"
               "## Contents\n\n"
               "- [Global functions](#global-functions)\n";
        for (bool isClass : {false, true})
        {
            out << (isClass ? "- Classes: " : "- Namespaces: ");
            bool first = true;
            for (const ApiScope& s : scopes)
            {
                if (s.isClass != isClass)
                    continue;
                out << (first ? "" : " · ") << "[" << s.path << "](#" << Anchor(s.path) << ")";
                first = false;
            }
            out << "\n";
        }

        const auto table = [&](const std::vector<ApiMember>& members, bool onClass)
        {
            out << "| name | kind | use | result |\n|---|---|---|---|\n";
            for (const ApiMember& m : members)
                out << "| `" << m.name << "` | " << KindText(m) << " | `" << UseText(catalogue, m, onClass) << "` | "
                    << ResultColumn(catalogue, m) << " |\n";
        };

        out << "\n## Global functions\n\n";
        table(MembersOf(catalogue, ""), false);
        for (const ApiScope& s : scopes)
        {
            out << "\n## " << s.path << "\n\n";
            if (s.isClass)
                out << "Class.";
            else if (standardTables.count(s.path))
                out << "Lua's standard table, with these additions.";
            else
                out << "Namespace.";
            out << "\n\n";
            const std::vector<ApiMember> members = MembersOf(catalogue, s.path);
            if (members.empty())
                out << "No members of its own.\n";
            else
                table(members, s.isClass);
            for (const ApiMember& m : members)
                if (const auto note = memberNotes.find(s.path + "." + m.name); note != memberNotes.end())
                    out << "\n`" << m.name << "`: " << note->second << "\n";
        }
        return out.str();
    }

    std::string Definitions(const ApiCatalogue& catalogue)
    {
        std::ostringstream out;
        out << "---@meta\n"
               "-- The Lua API for Lua language servers: completion and checks while writing scripts. The same\n"
               "-- names and kinds as docs/lua-api.md; written by tools/check-lua-api.sh --write, not by hand.\n\n"
               "---Shared values of scripts and the console (its \"set\" defines them).\n"
               "---@type table<string, any>\n"
               "Globals = {}\n";

        const auto field = [&](const std::string& name, const std::string& type, const std::string& note)
        {
            out << "---@field " << (IsIdentifier(name) ? name : "[\"" + name + "\"]") << " " << type
                << (note.empty() ? "" : " " + note) << "\n";
        };
        const auto parameters = [&](const ApiMember& m, const std::vector<ValueKind>& arguments)
        {
            std::string names;
            for (std::size_t i = 0; i < arguments.size(); ++i)
            {
                const bool rest = arguments[i].tag == ValueKind::Varargs;
                const std::string name = rest ? "..." : "arg" + std::to_string(i + 1);
                out << "---@param " << name << " " << TypeName(catalogue, arguments[i]) << "\n";
                names += (names.empty() ? "" : ", ") + name;
            }
            if (m.result.tag != ValueKind::Nothing)
                out << "---@return " << TypeName(catalogue, m.result) << "\n";
            return names;
        };
        const auto function = [&](const ApiMember& m)
        {
            // A method-and-static function is declared in its method form when it has an instance.
            const bool method = m.kind == MemberKind::Method ||
                                (m.kind == MemberKind::MethodAndStatic && !m.arguments.empty() && !TakesVarargs(m));
            const std::string names = parameters(m, method ? MethodArguments(m) : m.arguments);
            for (const ApiForm& form : m.otherForms)
            {
                std::string arguments = method ? "self: " + m.scope : std::string();
                for (std::size_t i = 0; i < form.arguments.size(); ++i)
                    arguments += (arguments.empty() ? "" : ", ") + ("arg" + std::to_string(i + 1)) + ": " +
                                 TypeName(catalogue, form.arguments[i]);
                out << "---@overload fun(" << arguments << ")"
                    << (form.result.tag == ValueKind::Nothing ? "" : ": " + TypeName(catalogue, form.result)) << "\n";
            }
            if (IsIdentifier(m.name))
                out << "function " << (m.scope.empty() ? "" : m.scope + (method ? ":" : ".")) << m.name << "(" << names
                    << ") end\n\n";
            else
                out << m.scope << "[\"" << m.name << "\"] = function(" << (method ? "self" : "")
                    << (method && !names.empty() ? ", " : "") << names << ") end\n\n";
        };

        const std::vector<ApiScope> scopes = SortedScopes(catalogue);
        for (const ApiScope& s : scopes)
        {
            const std::vector<ApiMember> members = MembersOf(catalogue, s.path);
            out << "\n";
            if (!standardTables.count(s.path))
            {
                out << "---@class " << s.path << "\n";
                for (const ApiMember& m : members)
                    if (m.kind == MemberKind::Data || m.kind == MemberKind::Property)
                    {
                        const auto note = memberNotes.find(s.path + "." + m.name);
                        const std::string said = note != memberNotes.end() ? note->second : std::string();
                        field(m.name, TypeName(catalogue, m.result),
                              m.writable ? said : "(read-only)" + (said.empty() ? "" : " " + said));
                    }
                    else if (m.kind == MemberKind::Constant && m.value.empty())
                        field(m.name, TypeName(catalogue, m.result), "");
                if (s.path == "Script")
                    field("entity", "Entity", "the entity whose script instance this is (set by the runtime)");
                for (const ApiMember& m : members)
                {
                    if (!IsMetamethod(m) || !operators.at(m.name).name)
                        continue;
                    const Operator& op = operators.at(m.name);
                    for (const ApiForm& form : FormsOf(m))
                    {
                        out << "---@operator " << op.name;
                        if (!op.unary)
                        {
                            const bool known = !form.arguments.empty() && !TakesVarargs(InForm(m, form));
                            out << "(" << (known ? ArgumentList(catalogue, form.arguments) : "any") << ")";
                        }
                        out << ": " << TypeName(catalogue, form.result) << "\n";
                    }
                }
                for (const ApiMember& m : members)
                {
                    if (m.kind != MemberKind::Constructor)
                        continue;
                    std::string arguments;
                    for (std::size_t i = 0; i < m.arguments.size(); ++i)
                    {
                        const bool rest = m.arguments[i].tag == ValueKind::Varargs;
                        arguments += (i ? ", " : "") + (rest ? std::string("...") : "arg" + std::to_string(i + 1)) +
                                     ": " + TypeName(catalogue, m.arguments[i]);
                    }
                    out << "---@overload fun(" << arguments << "): " << s.path << "\n";
                }
                out << s.path << " = {}\n";
            }
            for (const ApiMember& m : members)
                if (m.kind == MemberKind::Constant && !m.value.empty())
                    out << (IsIdentifier(m.name) ? s.path + "." + m.name : s.path + "[\"" + m.name + "\"]") << " = "
                        << m.value << "\n";
            out << "\n";
            for (const ApiMember& m : members)
                if (IsCallable(m) && !IsMetamethod(m))
                    function(m);
        }

        out << "\n";
        for (const ApiMember& m : MembersOf(catalogue, ""))
        {
            if (m.kind == MemberKind::Function)
                function(m);
            else if (m.kind == MemberKind::Constant)
                out << m.name << " = " << m.value << "\n";
            else
                out << "---@type " << TypeName(catalogue, m.result) << "\n" << m.name << " = nil\n";
        }
        std::string text = out.str();
        // One blank line between blocks and one line end at the close.
        std::string tidy;
        for (char c : text)
            if (!(c == '\n' && tidy.size() >= 2 && tidy[tidy.size() - 1] == '\n' && tidy[tidy.size() - 2] == '\n'))
                tidy += c;
        while (tidy.size() >= 2 && tidy[tidy.size() - 1] == '\n' && tidy[tidy.size() - 2] == '\n')
            tidy.pop_back();
        return tidy;
    }

    std::vector<std::string> Undescribed(const ApiCatalogue& catalogue)
    {
        std::vector<std::string> names;
        for (const ApiMember& m : catalogue.Members())
            if (IsCallable(m) && TakesVarargs(m))
                names.push_back(Qualified(m.scope, m.name));
        return names;
    }
} // namespace LuaApiWriter
