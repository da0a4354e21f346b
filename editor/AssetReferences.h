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

    // One line of a Lua script or a console file (".cfg") that holds a file's name.
    struct NamingLine
    {
        std::string file; // stored path
        int line = 0;     // from 1
        std::string text; // without its leading and trailing blanks
    };
    // The lines of the scripts and console files below ".\Content", other than the file itself,
    // that hold the file's name without its extension as a word of its own, in any letter case
    // ("Cellar" in `{ mainscene = "Cellar" }`, in "cellar.json" or ".\content\scenes\cellar.json";
    // not in "Cellars"). A script builds names from text as it likes, so these are never rewritten:
    // the author is told where to look.
    std::vector<NamingLine> ScriptLinesNaming(const std::string& file);
    // The script fields saved in the JSON files below ".\Content" (scenes, archetypes, script
    // components), other than the file itself, whose text holds the file's name without its
    // extension as a word of its own ("Cellar" in a door's `scene` field, which the door's script
    // reads instead of its default). A text that names the file by its path or file name is not
    // among them: a rename rewrites it and a delete lists its document. `line` is 0; `text` says
    // which entity's field holds what ("Cellar Door": scene = "Cellar").
    std::vector<NamingLine> ScriptFieldsNaming(const std::string& file);
    // "<file>:<line>: <text>" ("<file>: <text>" for a saved field), the text cut after 80 characters.
    std::string Describe(const NamingLine& line);

    // After a file of the content moved or was renamed from `oldPath` to `newPath` (stored paths):
    // every JSON file below ".\Content" and ".\EditorAssets" (the editor's undo copies among them)
    // that named it names the new path instead, in the same form, with nothing else of it changed;
    // the loaded asset and the windows showing it follow the new name. `uniqueName` says whether
    // the old file name alone named it (no other file had it). Returns the files rewritten.
    std::vector<std::string> FollowMovedFile(const std::string& oldPath, const std::string& newPath, bool uniqueName);
}
