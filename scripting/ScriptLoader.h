#pragma once
#include "assets/IAssetStream.h"

struct Script;

// The asset manager's loader of Script assets: {"Type": "Script", "Data": {"name", "scriptFile"}}
// documents that name a ".lua" file.
class ScriptLoader : public IAssetStream
{
public:
    void* Load(const std::string& name, const nlohmann::json& document, void* storage) override;
    void Save(const std::string& name, nlohmann::json& document, void* object) override;
    void Import(const std::string& path, nlohmann::json& document) override;
    std::string GetFolderName() override;

    static Script* LoadScript(const std::string& name, const nlohmann::json& document, Script& script);
    // The file's text in a Raw buffer of the asset manager, NUL-terminated; null when unreadable.
    static const char* ReadScriptFile(const std::string& path);
    // Runs the text once in the scripting state as the chunk of the script file at `path`; a
    // failure is logged with the asset's name. False when the text did not load or run.
    static bool CheckScript(const std::string& name, const char* text, const std::string& path);
};
