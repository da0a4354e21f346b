#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "editor/EditorWindow.h"

#include "engine/reflection/TypeName.h"

namespace EDITOR
{
    // The loaded asset at `path` when the asset database files it under the reflected type `typeId`
    // and it was built as that type; null when it is filed or was built as anything else or does not
    // load, so that an editor never takes one kind of asset for another.
    void* FindAssetOfType(const std::string& path, std::uint64_t typeId);

    // A window opening on the file at `path` shows it as it is now: an asset loaded before the file
    // changed on disk (a `git pull`, another editor, a recovery copy put back) is read again first, in
    // its own storage, so whoever else holds it keeps pointing at it (AssetManager::RefreshAsset).
    // No other window edits it then: a file is open in one window only. Every document window calls
    // this as it is made, before it takes its asset.
    void TakeFileAsItIsNow(const std::string& path);

    // Puts the loaded asset at `path` back as its file holds it, in the storage its users point
    // into. A file that no longer reads as a document is not loaded over what is there: false, with
    // a warning, and the asset stays as it is.
    bool RevertAssetToFile(const std::string& path);

    // A copy of a loaded asset as its save would write it (null when it cannot be made), and the
    // asset at `path` put back from one, in the storage its users point into (false, logged, when not).
    std::shared_ptr<DocumentCopy> CopyAssetDocument(const std::string& typeName, const std::string& path, void* asset);
    bool PutAssetBack(const std::string& path, const DocumentCopy& copy);

    template <typename T>
    T* FindTypedAsset(const std::string& path)
    {
        return static_cast<T*>(FindAssetOfType(path, Reflection::Hashing::TypeHash<T>()));
    }
}
