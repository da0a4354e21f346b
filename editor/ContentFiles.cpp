/*
 * Turns stored paths into native ones and copies, moves, renames, deletes and creates what lies at
 * them. Each operation first tests its paths against the content folder, then checks what is on
 * disk, and changes something after that. Moves, renames and file deletions go through
 * AssetDatabase, while a duplicate is written here and then added to it. After a move or rename,
 * the references in other files are updated through AssetReferences, with facts about the old name
 * gathered beforehand. The functions keep no state of their own between calls.
 */
#include "editor/ContentFiles.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "assets/AssetDatabase.h"
#include "editor/AssetReferences.h"
#include "editor/ShownFileWrite.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/FileRead.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace EDITOR::ContentFiles
{
    namespace
    {
        // The gate from stored to native paths: a path outside the content folder yields nullopt,
        // so callers test the result before they dereference it.
        std::optional<fs::path> Native(const std::string& path)
        {
            return IsInsideContent(path) ? Platform::ContentPath(path) : std::nullopt;
        }

        bool Exists(const fs::path& native)
        {
            // symlink_status looks at the link itself, so a link whose target is gone still counts
            // as existing and its name as taken. The error code overload keeps a failed query from
            // throwing.
            std::error_code ec;
            return fs::exists(fs::symlink_status(native, ec));
        }

        // The kind of file the programs read a content file as, by its extension: its most bounds a copy.
        Platform::FileKind KindOf(const std::string& file)
        {
            // Lower-cased first, so "Door.PNG" is bounded as an image just as "Door.png" is.
            const std::string extension = Platform::ToLowerAscii(Extension(file));
            for (const char* image : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".psd", ".hdr"})
                if (extension == image)
                    return Platform::FileKind::Image;
            for (const char* sound : {".wav", ".ogg", ".mp3", ".flac", ".opus", ".aif", ".aiff"})
                if (extension == sound)
                    return Platform::FileKind::Sound;
            if (extension == ".ttf" || extension == ".otf")
                return Platform::FileKind::Font;
            if (extension == ".pal")
                return Platform::FileKind::Palette;
            // Every extension not listed above, and a name with none, is read as text.
            return extension == ".json" ? Platform::FileKind::Document : Platform::FileKind::Text;
        }

        std::string Parent(const std::string& path)
        {
            // Both separators count: ".\Content\Scenes/A.json" gives ".\Content\Scenes". A bare
            // file name gives an empty string.
            const std::size_t slash = path.find_last_of("\\/");
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }

        // Whether the file's name alone names it (no other indexed file has it).
        bool NameIsUnique(const std::string& file)
        {
            return AssetDatabase::Get().CountMatches(FileName(file)) == 1;
        }

        // The scenes, archetypes and assets that named the file name its new path; says how many.
        // `namesLeft`: other places (script lines, saved script fields) still name it in words.
        void FollowReferences(const char* done, const std::string& from, const std::string& to, bool uniqueName,
                              bool namesLeft = false)
        {
            const std::vector<std::string> updated = AssetReferences::FollowMovedFile(from, to, uniqueName);
            // Begins with ": " and goes on with ", ", so two files read ": A.json, B.json" and can
            // follow the word "files" directly.
            std::string list;
            for (const std::string& file : updated)
                list += (list.empty() ? ": " : ", ") + file;
            // With nothing updated, a plain "no file named it" would contradict the warning about
            // script lines that follows, so this wording is narrower.
            if (updated.empty() && namesLeft)
                LogMessage("%s %s to %s; no file named it by its path or file name", done, from.c_str(), to.c_str());
            else if (updated.empty())
                LogMessage("%s %s to %s; no file named it", done, from.c_str(), to.c_str());
            else
                LogMessage("%s %s to %s; updated the references in %zu file%s%s", done, from.c_str(), to.c_str(),
                           updated.size(), updated.size() == 1 ? "" : "s", list.c_str());
        }

        // Scripts and console files name things in words of their own, which no rename follows, and
        // so do the script fields saved with scenes and archetypes (a door's scene "Cellar"): the
        // author is told which lines and fields still name the old file, and the new name to put there.
        void NameScriptLines(const std::string& from, const std::string& to,
                             const std::vector<AssetReferences::NamingLine>& lines,
                             const std::vector<AssetReferences::NamingLine>& fields)
        {
            // With nothing left to change by hand there is no warning, and past this point the
            // count is at least 1.
            if (lines.empty() && fields.empty())
                return;
            std::string list, counted;
            for (const auto* group : {&lines, &fields})
                for (const AssetReferences::NamingLine& line : *group)
                    list += (list.empty() ? "" : "; ") + AssetReferences::Describe(line);
            // Two lines and one field give "2 lines and 1 saved script field"; a group that is
            // empty is left out along with the " and ".
            if (!lines.empty())
                counted = std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines");
            if (!fields.empty())
                counted += (counted.empty() ? "" : " and ") + std::to_string(fields.size()) +
                           (fields.size() == 1 ? " saved script field" : " saved script fields");
            // Lines and fields together decide the grammar: a total of 1 gives "still names" and
            // "change it", a larger one "still name" and "change them".
            const std::size_t count = lines.size() + fields.size();
            LogWarning("%s is now %s, but %s are not rewritten: %s still name%s \"%s\" (change %s to \"%s\"): %s",
                       from.c_str(), to.c_str(),
                       fields.empty() ? "scripts and config files" : "scripts, config files and saved script fields",
                       counted.c_str(), count == 1 ? "s" : "", Stem(from).c_str(), count == 1 ? "it" : "them",
                       Stem(to).c_str(), list.c_str());
        }
    } // namespace

    bool IsInsideContent(const std::string& path)
    {
        // The prefix test below would accept "content\..\x", so turning away a path that climbs
        // out rests on this call.
        if (!Platform::ContentPath(path))
            return false;
        // Works on a normalised copy: "./Content/Scenes/A.json" becomes ".\content\scenes\a.json",
        // then "content\scenes\a.json" once the leading ".\" is gone. Letter case and the kind of
        // slash therefore do not matter.
        std::string key = Platform::ToLowerAscii(path);
        for (char& c : key)
            if (c == '/')
                c = '\\';
        while (key.rfind(".\\", 0) == 0)
            key.erase(0, 2);
        // The backslash belongs to the prefix: without it ".\Contents\A.json" would pass as lying
        // inside. The content folder itself counts as inside, so Delete has to rule it out
        // separately.
        return key == "content" || key.rfind("content\\", 0) == 0;
    }

    bool IsFolder(const std::string& path)
    {
        auto native = Native(path);
        std::error_code ec;
        // A link to a folder counts as a folder, since is_directory follows links; a failed query
        // counts as no folder.
        return native && fs::is_directory(*native, ec);
    }

    bool IsFile(const std::string& path)
    {
        auto native = Native(path);
        std::error_code ec;
        return native && fs::is_regular_file(*native, ec);
    }

    std::vector<std::string> ListFolder(const std::string& folder)
    {
        std::vector<std::string> entries;
        auto native = Native(folder);
        if (!native)
            return entries;
        std::error_code ec;
        // Both the constructor and increment report through ec instead of throwing. An error in
        // mid-listing ends the loop, and the entries found so far are returned.
        for (fs::directory_iterator it(*native, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            // Entries are joined to the folder text as it was given, with a backslash, so they
            // stay stored paths whatever separator the platform uses.
            if (!name.empty() && name.front() != '.')
                entries.push_back(folder + "\\" + name);
        }
        return entries;
    }

    std::string FileName(const std::string& path)
    {
        const std::size_t slash = path.find_last_of("\\/");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Stem and Extension cut at the same last dot, so together they give back the file name:
    // "A.tar.gz" splits into "A.tar" and ".gz", and ".pal" into an empty stem and ".pal".
    std::string Stem(const std::string& path)
    {
        const std::string name = FileName(path);
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }

    std::string Extension(const std::string& path)
    {
        const std::string name = FileName(path);
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot);
    }

    bool MoveIntoFolder(const std::string& file, const std::string& folder)
    {
        if (!IsFile(file) || !IsFolder(folder))
        {
            LogWarning("Cannot move %s to %s: both must lie in %s", file.c_str(), folder.c_str(), Root);
            return false;
        }
        // Asked before the move, while the index still holds the file at its old place.
        const bool unique = NameIsUnique(file);
        if (!AssetDatabase::Get().MoveFile(AssetDatabase::GetRelativePath(file), folder))
            return false;
        const std::string target = folder + "\\" + FileName(file);
        // Dropping a file on the folder it already lies in leaves its path unchanged; there are no
        // references to follow, and the call still succeeds.
        if (AssetDatabase::GetRelativePath(target) != AssetDatabase::GetRelativePath(file))
            FollowReferences("Moved", file, target, unique);
        return true;
    }

    std::string DuplicateName(const std::string& file)
    {
        // The dot is looked for in the file name only: a name without one gets "_Copy" at its end.
        const std::string name = FileName(file);
        const std::size_t dot = name.rfind('.');
        const std::string copy =
            dot == std::string::npos ? name + "_Copy" : name.substr(0, dot) + "_Copy" + name.substr(dot);
        // A path without a folder gets the bare copy name, not one with a leading backslash.
        const std::string folder = Parent(file);
        return folder.empty() ? copy : folder + "\\" + copy;
    }

    bool Duplicate(const std::string& file)
    {
        const std::string target = DuplicateName(file);
        auto from = Native(file);
        auto to = Native(target);
        std::error_code ec;
        // The order matters: both optionals are tested before from is dereferenced.
        if (!from || !to || !fs::is_regular_file(*from, ec))
        {
            LogWarning("Cannot duplicate %s: not a file in %s", file.c_str(), Root);
            return false;
        }
        // The name is not counted up: duplicating A.json again while A_Copy.json exists is
        // refused. Duplicating the copy gives A_Copy_Copy.json.
        if (Exists(*to))
        {
            LogWarning("Cannot duplicate %s: %s already exists", file.c_str(), target.c_str());
            return false;
        }
        // Read by the rule that reads files and written by the one write rule: a copy that fails half-way
        // (a full disk) leaves no half file for the next scan to index.
        std::error_code readError;
        const std::optional<std::string> bytes = Platform::ReadFileBytes(*from, KindOf(file), readError);
        if (!bytes)
        {
            LogWarning("Could not duplicate %s: %s", file.c_str(), Platform::ReasonNotRead(*from, readError).c_str());
            return false;
        }
        // A window may show a file of that name that is gone from disk: the copy is no file it read.
        Platform::WriteResult written;
        if (!WriteShownFile(*to,
                            [&]
                            {
                                // Stored outside the lambda so that the warning below can give the
                                // reason for a failed write.
                                written = Platform::WriteFileAtomic(*to, *bytes);
                                return static_cast<bool>(written);
                            }))
        {
            LogWarning("Could not duplicate %s as %s: %s", file.c_str(), target.c_str(), written.error.c_str());
            return false;
        }
        // Comes after the write has succeeded, so a failed copy adds no entry to the database.
        AssetDatabase::Get().AddFile(target);
        AssetDatabase::Get().Save();
        return true;
    }

    bool Delete(const std::string& path)
    {
        auto native = Native(path);
        std::error_code ec;
        // The content folder itself passes Native, so its relative path is compared here to keep
        // it from being deleted.
        if (!native || !Exists(*native) || AssetDatabase::GetRelativePath(path) == AssetDatabase::GetRelativePath(Root))
        {
            LogWarning("Cannot delete %s: nothing of that name below %s", path.c_str(), Root);
            return false;
        }
        // The link's own status is asked for, so a link to a folder is not handled as a folder.
        if (fs::is_directory(fs::symlink_status(*native, ec)))
        {
            // ListFolder leaves out names that begin with a dot, but is_empty counts them: a
            // folder that lists as empty can still be refused here. A failed query also reads as
            // not empty.
            if (!fs::is_empty(*native, ec) || !fs::remove(*native, ec))
            {
                LogWarning("Cannot delete the folder %s: only an empty folder is deleted", path.c_str());
                return false;
            }
            return true;
        }
        AssetDatabase::Get().RemoveFile(AssetDatabase::GetRelativePath(path));
        // Success is judged by the disk: the file must be gone after the database was told to
        // remove it.
        return !Exists(*native);
    }

    bool NewFolder(const std::string& folder)
    {
        const std::string path = folder + "\\New_Folder";
        auto native = Native(path);
        std::error_code ec;
        // The parent must exist already, because create_directory makes a single level.
        if (!native || !IsFolder(folder))
        {
            LogWarning("Cannot make a folder in %s", folder.c_str());
            return false;
        }
        if (Exists(*native))
            return false; // one "New_Folder" is enough
        if (!fs::create_directory(*native, ec))
        {
            LogWarning("Could not make %s: %s", path.c_str(), ec.message().c_str());
            return false;
        }
        return true;
    }

    bool Rename(const std::string& file, const std::string& newName, std::string* refusal)
    {
        // Each refusal below goes through here, so the log and the caller get the same text. On
        // success the caller's string is left untouched.
        const auto refuse = [refusal](const std::string& text)
        {
            LogWarning("%s", text.c_str());
            if (refusal != nullptr)
                *refusal = text;
            return false;
        };
        if (!IsFile(file))
            return refuse("Cannot rename " + file + ": only a file below " + Root + " is renamed");
        // Tested before the plain name check, so that a blank name gets a message telling the user
        // what to do.
        if (newName.find_first_not_of(" \t") == std::string::npos)
            return refuse("Cannot rename " + file + ": the new name is empty; type one and press Enter");
        if (!Platform::IsPlainFileName(newName))
            return refuse("Cannot rename " + file + " to \"" + newName + "\": not a plain file name");
        // The new name is taken whole and the old extension added: "Cellar" for
        // ".\Content\Attic.json" gives ".\Content\Cellar.json". A dot typed in the name does not
        // replace the extension.
        const std::string target = Parent(file) + "\\" + newName + Extension(file);
        // Entering the file's present name is refused here too, since the target is then the file
        // itself.
        if (IsFile(target) || IsFolder(target))
            return refuse("Cannot rename " + file + ": " + target + " already exists");
        // These three lookups go by the old path and name, so they must come before RenameFile,
        // after which the file no longer has them.
        const bool unique = NameIsUnique(file);
        const std::vector<AssetReferences::NamingLine> scriptLines = AssetReferences::ScriptLinesNaming(file);
        const std::vector<AssetReferences::NamingLine> savedFields = AssetReferences::ScriptFieldsNaming(file);
        AssetDatabase::Get().RenameFile(AssetDatabase::GetRelativePath(file), newName);
        // The disk decides whether the rename took place: the new file must be there and the old
        // one gone before any reference is rewritten.
        if (IsFile(target) && !IsFile(file))
        {
            FollowReferences("Renamed", file, target, unique, !scriptLines.empty() || !savedFields.empty());
            NameScriptLines(file, target, scriptLines, savedFields);
            return true;
        }
        return refuse("Could not rename " + file + " to " + target);
    }
} // namespace EDITOR::ContentFiles
