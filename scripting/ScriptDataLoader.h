#pragma once
#include "assets/IAssetStream.h"

// The asset manager's loader of script data, stand-alone or as a member of a component.
class ScriptDataLoader : public IAssetStream
{
public:
    void* Load(const std::string& name, const nlohmann::json& document, void* storage) override;
    void Save(const std::string& name, nlohmann::json& document, void* object) override;
    std::string GetFolderName() override;
};
