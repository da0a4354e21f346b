#include <string>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "graphics/gpu/Shader.h"
#include "scripting/Script.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ClassConventions.h"
#include "scripting/bind/Binder.h"

// The asset classes `Script`, `Texture` and `Shader` (held by scripts, never looked into) and the
// namespace `AssetManager`, which hands out references to the loaded assets themselves.
namespace
{
    const char* KindName(AssetType kind)
    {
        return kind == AssetType::Texture ? "Texture" : "Shader";
    }

    bool WrongKind(const std::string& name, const std::string& type, AssetType kind, const char* function)
    {
        return !luabridge::Expect(false, std::string(function) + ": " + name + " is a " + type + " asset, not a " +
                                             KindName(kind),
                                  luabridge::Severity::Warning);
    }

    // The asset by name or shorthand, or null: an empty name, an asset that cannot be loaded (the
    // asset manager says why) and an asset of another kind, which would be misread as this one.
    // A kind the database names is refused before loading; a raw file only once it is loaded.
    template <class T> T* Load(const std::string& name, AssetType kind, const char* function)
    {
        if (name.empty())
            return nullptr;
        const std::string type = AssetDatabase::Get().GetTypeString(name);
        if (type != KindName(kind) && type != "Raw" && WrongKind(name, type, kind, function))
            return nullptr;
        AssetManager& assets = AssetManager::Get();
        void* data = assets.GetAsset(name);
        if (data == nullptr)
            return nullptr;
        const Asset* record = assets.FindRecord(assets.GetAssetName(data));
        if ((record == nullptr || record->kind != kind) && WrongKind(name, "Raw", kind, function))
            return nullptr;
        return static_cast<T*>(data);
    }
} // namespace

void ScriptingSystem::InitAPI_Assets()
{
    const auto global = luabridge::GetGlobalNamespace(luaState);
    ScriptAPI::AddTypeMembers(global.BeginClass<Script>("Script"), "Script");
    ScriptAPI::AddTypeMembers(global.BeginClass<Texture>("Texture"), "Texture");
    ScriptAPI::AddTypeMembers(global.BeginClass<Shader>("Shader"), "Shader");
    global.BeginNamespace("AssetManager")
        .AddFunction("LoadTexture",
                     [](const std::string& name)
                     { return Load<Texture>(name, AssetType::Texture, "AssetManager.LoadTexture"); })
        .AddFunction("LoadShader",
                     [](const std::string& name)
                     { return Load<Shader>(name, AssetType::Shader, "AssetManager.LoadShader"); })
        .EndNamespace();
}
