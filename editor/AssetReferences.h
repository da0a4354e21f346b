#pragma once
#include <string>
#include <vector>

// Where the content's files name an asset: scenes, archetypes and every other JSON asset hold the
// files they use as text (".\content\textures\stone.json", "./Content/RawAssets/Textures/stone.png",
// or a unique file name such as "stone.json"), in any letter case and with either separator.
namespace EDITOR::AssetReferences
{
    // The JSON files below ".\Content" (stored paths, as the browser lists them) that name the file.
    std::vector<std::string> FilesNaming(const std::string& file);

    // After a file of the content moved or was renamed from `oldPath` to `newPath` (stored paths):
    // every JSON file below ".\Content" and ".\EditorAssets" (the editor's undo copies among them)
    // that named it names the new path instead, in the same form, with nothing else of it changed;
    // the loaded asset and the windows showing it follow the new name. `uniqueName` says whether
    // the old file name alone named it (no other file had it). Returns the files rewritten.
    std::vector<std::string> FollowMovedFile(const std::string& oldPath, const std::string& newPath, bool uniqueName);
}
