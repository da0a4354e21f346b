#include "debug/ScriptInspector.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "debug/FieldEdit.h"
#include "debug/PropertyInspector.h"
#include "engine/reflection/Database.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Stack.h"

namespace
{
    using luabridge::LuaRef;

    // value:__ctype() under protection; empty when the class has none or it fails.
    std::string CallCType(const LuaRef& value)
    {
        try
        {
            const LuaRef function = value["__ctype"];
            if (!function.IsFunction())
                return std::string();
            const LuaRef result = function(value);
            return result.IsNil() ? std::string() : result.ToString();
        }
        catch (const std::exception&)
        {
            return std::string();
        }
    }

    // True when its edit ended changed; the copy is stored in the table as it changes.
    template <typename Vector> bool DrawVector(const ScriptData& data, const std::string& name, const LuaRef& value)
    {
        static const char* const axes[] = {"x", "y", "z", "w"};
        constexpr int count = Vector::length();
        Vector copy;
        for (int i = 0; i < count; ++i)
            copy[i] = static_cast<float>(value[axes[i]].ToNumber());
        const Vector before = copy;
        const bool ended = EDITOR::DragFiniteFloats(("##" + name).c_str(), &copy[0], count, name);
        if (copy != before)
        {
            lua_State* L = data.table.State();
            luabridge::Stack<Vector>::Push(L, copy);
            data.table.Set(name.c_str(), LuaRef::FromTop(L));
        }
        return ended;
    }

    bool DrawUserdata(const ScriptData& data, const std::string& name, const LuaRef& value)
    {
        using Reflection::Database;
        const std::string type = CallCType(value);
        if (type.empty())
            return false;
        if (type == Database::GetType<glm::vec2>().name)
            return DrawVector<glm::vec2>(data, name, value);
        if (type == Database::GetType<glm::vec3>().name)
            return DrawVector<glm::vec3>(data, name, value);
        if (type == Database::GetType<glm::vec4>().name)
            return DrawVector<glm::vec4>(data, name, value);
        return false;
    }

    // Every field writes into the table as it changes; true when the user changed the field's value:
    // a checkbox as it is clicked, a typed field when its edit ends changed (FieldEdit), so that an
    // edit left with Escape or a refused number leaves the document as it was.
    bool DrawField(const ScriptData& data, const std::string& name)
    {
        const LuaRef value = data.table[name.c_str()];
        const int type = value.Type();
        if (type == LUA_TFUNCTION || type == LUA_TNIL || type == LUA_TTHREAD || type == LUA_TTABLE)
            return false;
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextUnformatted(name.c_str());
        const std::string id = "##" + name;
        if (type != LUA_TUSERDATA)
            ImGui::SameLine();
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 25.0f);
        bool changed = false;
        if (type == LUA_TSTRING)
        {
            const std::string held = value.ToString();
            std::string text = held;
            EDITOR::FieldEdit edit(ImGui::GetID(id.c_str()), text);
            ImGui::InputText(id.c_str(), &text);
            changed = edit.End(ImGui::IsItemActive());
            if (text != held)
                data.table.Set(name.c_str(), text);
        }
        else if (type == LUA_TNUMBER)
        {
            // The file keeps only finite numbers: "1e40" would be saved as null and lost.
            const float held = static_cast<float>(value.ToNumber());
            float number = held;
            changed = EDITOR::DragFiniteFloats(id.c_str(), &number, 1, name);
            if (number != held)
                data.table.Set(name.c_str(), number);
        }
        else if (type == LUA_TBOOLEAN)
        {
            bool flag = value.ToBool();
            changed = ImGui::Checkbox(id.c_str(), &flag);
            if (changed)
                data.table.Set(name.c_str(), flag);
        }
        else if (type == LUA_TUSERDATA)
        {
            changed = DrawUserdata(data, name, value);
        }
        ImGui::Spacing();
        return changed;
    }
}

namespace ScriptInspector
{
    bool DrawScriptComponentHeader(ECS::ScriptComponent& component)
    {
        if (component.instance == nullptr)
        {
            ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.0f, 1.0f), "Cannot have NULL instance");
            return false;
        }
        // Data read from a file has no script path until it is tied to its script (the game's
        // start-up refresh does that); a swapped script asset needs its own fields. Either way only
        // this component follows its script: no other document is written or reloaded under the
        // user, and the one drawing this component stays whole. A script whose file could not be
        // read says nothing about the fields (its load said so).
        const std::string& file = component.instance->scriptFile;
        if (!file.empty() && component.Data.path != file)
            ECS::ScriptComponent::ReloadScript(&component);
        return true;
    }

    void DrawScriptData(ScriptData& data, bool* saved)
    {
        if (ScriptingSystem::luaState == nullptr)
            return; // no Lua: nothing can be read
        std::vector<ScriptData::Field> fields;
        // Data of no script (a blackboard's table) has no file to read its fields from.
        if (!data.path.empty())
        {
            // Only the field list is wanted; the defaults' table is let go at once.
            const LuaRef defaults = ScriptParser::LoadScriptData(data.path, fields);
        }
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
        if (fields.empty())
            ImGui::Text("No Script Data");
        std::stable_sort(fields.begin(), fields.end(),
                         [](const ScriptData::Field& a, const ScriptData::Field& b) { return a.Order < b.Order; });
        if (!data.table.IsTable())
            return;
        for (const ScriptData::Field& field : fields)
            if (DrawField(data, field.name) && saved != nullptr)
                *saved = false;
    }
}
