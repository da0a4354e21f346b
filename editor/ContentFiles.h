#pragma once
#include <string>
#include <vector>

// The content browser's file operations on stored paths (".\Content\Scenes\A.json"). They stay
// inside ".\Content", never write over an existing file, refuse names that are not plain file
// names, and keep the asset database in step. Refusals and failures are logged as warnings and
// reported as false; nothing throws.
namespace EDITOR::ContentFiles
{
    inline constexpr const char* Root = ".\\Content";

    // The path names ".\Content" or something below it, and no ".." or absolute part.
    bool IsInsideContent(const std::string& path);
    bool IsFolder(const std::string& path);
    bool IsFile(const std::string& path);

    // The stored paths of a folder's entries, in the order the file system lists them; empty
    // when the folder cannot be listed. Hidden entries (a name that begins with a dot, such as a
    // version control's placeholder) are left out: nothing the user made is named so.
    std::vector<std::string> ListFolder(const std::string& folder);
    // The last element of a stored path.
    std::string FileName(const std::string& path);
    // The file name without its extension (the text before the last dot).
    std::string Stem(const std::string& path);
    // The text from the last dot of the last element; empty when it has none.
    std::string Extension(const std::string& path);

    // Into the folder under its own file name; the database entry moves with it.
    bool MoveIntoFolder(const std::string& file, const std::string& folder);
    // "name_Copy.ext" beside the file ("_Copy" before the last dot of the file name).
    std::string DuplicateName(const std::string& file);
    bool Duplicate(const std::string& file);
    // A folder only when it is empty; a file with its database entry.
    bool Delete(const std::string& path);
    // "New_Folder" in the folder, when nothing of that name is there.
    bool NewFolder(const std::string& folder);
    // A new file name without extension; the file keeps its folder and extension. An empty (or
    // blank) name is refused like any other that is not a plain file name. A refusal's message
    // (also logged) goes to `refusal` when given.
    bool Rename(const std::string& file, const std::string& newName, std::string* refusal = nullptr);
} // namespace EDITOR::ContentFiles
