// The content layer's readers of outside files.
#include <exception>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "fuzz/entries/FuzzEntries.h"

namespace FuzzEntries
{
    void ReflectedJson(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureAssets();
        // Whatever its "Type", the document is loaded as the game would load an asset of that name.
        Detail::WriteInput("Content/Fuzz/Input.json", data, size);
        ::AssetDatabase& database = ::AssetDatabase::Get();
        database.AddFile(".\\content\\fuzz\\input.json");
        AssetManager& assets = AssetManager::Get();
        assets.GetAsset("input.json");
        assets.LoadInstance("input.json");
        assets.UnloadAll();
    }

    void AssetDatabase(const std::uint8_t* data, std::size_t size)
    {
        const auto file = ::AssetDatabase::FilePath();
        if (!file)
            return;
        Detail::WriteInput(*file, data, size);
        ::AssetDatabase& database = ::AssetDatabase::Get();
        database.Load();
        for (const std::string& path : database.GetAllPaths())
        {
            database.GetShorthand(path);
            database.GetType(path);
            database.IsGlobal(path);
        }
        database.ResolveShorthand("input.json");
        database.Save();
    }
}
