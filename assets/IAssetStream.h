#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

// The asset manager's loader of one asset kind. Loaders hold no state; each operation is empty
// unless the loader defines it.
class IAssetStream
{
public:
    virtual ~IAssetStream() = default;

    // Fills the object in `storage` (already default-built) from the document; null on failure.
    virtual void* Load(const std::string& name, const nlohmann::json& document, void* storage);
    // Fills a document whose "Type" is already set from the object.
    virtual void Save(const std::string& name, nlohmann::json& document, void* object);
    // Releases what Load acquired outside the object (graphics objects).
    virtual void Unload(void* object);
    // Builds an asset document from a raw source file; the document stays null when it cannot.
    virtual void Import(const std::string& path, nlohmann::json& document);
    // The folder under Content where imports of this kind go.
    virtual std::string GetFolderName();
};
