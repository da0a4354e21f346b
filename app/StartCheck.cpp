/*
 * Checks a folder against a list of needs and words the line that refuses the start. Refusal runs
 * Lacks on the working directory first; only when something is lacking there may it run Lacks
 * again on the install folder, to choose which advice to give. Lacks stops at the first gap, so
 * the order of the needs decides what gets reported.
 */
#include "app/StartCheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/Entry.h"
#include "assets/AssetDatabase.h"
#include "assets/SceneSystem.h"
#include "debug/CommandLine.h"
#include "engine/JsonReader.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace StartCheck
{
    namespace
    {
        // "./Content/x" and ".\EditorAssets\y" as the line shows them: "Content/x", "EditorAssets/y".
        std::string StartFileShown(std::string_view stored)
        {
            std::string shown(stored);
            std::replace(shown.begin(), shown.end(), '\\', '/');
            // Backslashes are turned first, so that ".\.\Content\x" becomes "././Content/x" and
            // the loop can strip both prefixes.
            while (shown.starts_with("./"))
                shown.erase(0, 2);
            return shown;
        }

        bool IsStartFileThere(const std::optional<fs::path>& path)
        {
            std::error_code error;
            // A path that did not resolve, a directory and a failed query all count as not there;
            // the error code keeps a file system error from throwing.
            return path && fs::is_regular_file(*path, error);
        }

        // The image a texture's asset file names ("tex"). A file that cannot be read as one is there
        // all the same: its loader says what is wrong with it.
        std::optional<std::string> StartTextureImage(const fs::path& file)
        {
            // Lower-casing lets ".JSON" count too. A font or shader names no image, so it is not
            // read at all.
            if (Platform::ToLowerAscii(file.extension().string()) != ".json")
                return std::nullopt;
            const std::optional<std::string> text = Platform::ReadTextFile(file, Platform::FileKind::Document);
            if (!text)
                return std::nullopt;
            try
            {
                const nlohmann::json asset = JsonReader::Parse(*text);
                const nlohmann::json::json_pointer image("/Data/tex/Data");
                // The order matters: value() throws on anything but an object, and at() throws
                // when the pointer leads nowhere. Whatever still throws ends in the empty catch
                // and means that no image is named.
                if (asset.is_object() && asset.value("Type", nlohmann::json()) == "Texture" && asset.contains(image) &&
                    asset.at(image).is_string())
                    return asset.at(image).get<std::string>();
            }
            catch (const std::exception&)
            {
            }
            return std::nullopt;
        }
    }

    Missing Lacks(const Needs& needs, const fs::path& folder)
    {
        for (const std::string& file : needs.paths)
        {
            const std::optional<fs::path> path = Platform::ContentPath(file, folder);
            if (file.ends_with('/'))
            {
                std::error_code error;
                // The closing slash marks a folder and is dropped for the message: "Content/"
                // gives "has no Content folder".
                if (!path || !fs::is_directory(*path, error))
                    return {"has no " + StartFileShown(file.substr(0, file.size() - 1)) + " folder"};
                continue;
            }
            if (!IsStartFileThere(path))
                return {"lacks " + StartFileShown(file)};
            // Dereferencing path is allowed here because the check above has already returned for
            // an empty one. The image is looked for in the same folder as its asset file.
            if (const std::optional<std::string> image = StartTextureImage(*path))
                if (!IsStartFileThere(Platform::ContentPath(*image, folder)))
                    return {"lacks " + StartFileShown(*image) + ", the image of " + StartFileShown(file)};
        }
        if (needs.entryScene)
        {
            // Chosen as the start chooses it; config.cfg is read, not run.
            std::string scene = needs.entryArgument;
            std::string namedBy = ", which the first argument names";
            if (scene.empty())
            {
                // An empty namedBy also serves as a flag: it stays empty only for the default
                // name, and then the result's named is false. With "Foo" set in config.cfg the
                // result is "lacks the entry scene", the normalised name and ", which config.cfg
                // sets", with named true.
                namedBy.clear();
                scene = Entry::EntrySceneName();
                if (std::optional<std::string> set = CommandLine::EntrySceneSetBy("config.cfg", folder))
                {
                    scene = *set;
                    namedBy = ", which config.cfg sets";
                }
            }
            // A name that several files bear is said in the game, with the others that fail there.
            const std::string normalised = SceneSystem::NormaliseName(scene);
            if (AssetDatabase::CountFilesNamed(folder, normalised) == 0)
                return {"lacks the entry scene " + normalised + namedBy, !namedBy.empty()};
        }
        return {};
    }

    std::string Refusal(const Needs& needs, const fs::path& working, const fs::path& install)
    {
        const Missing lacks = Lacks(needs, working);
        if (lacks.what.empty())
            return {};
        std::error_code error;
        // equivalent compares the real directories, so a link to the install folder counts as that
        // folder. If the comparison fails it returns false, and the start is treated as made
        // elsewhere.
        const bool startedThere = !install.empty() && !working.empty() && fs::equivalent(working, install, error);
        const std::string here = "The working directory " + (working.empty() ? "(unknown)" : working.string()) + " " +
                                 lacks.what + ": ";
        // The install folder is suggested only if it passes the whole check, since sending the
        // user there for a mistyped name would just fail again.
        if (lacks.named)
        {
            // Most likely a name mistyped: an install folder that holds it is the one place to go.
            if (!startedThere && !install.empty() && Lacks(needs, install).what.empty())
                return here + "start " + needs.program + " from its install folder, " + install.string();
            return here + "no file under its Content or EditorAssets has that name";
        }
        // Working directory and install folder are the same here, so advice to start from the
        // install folder would lead back to this message.
        if (startedThere)
            return install.string() + ", the folder of " + needs.program + "'s executable and the working directory, " +
                   lacks.what + ": it is not a whole install folder; install " + needs.program +
                   " again or copy its whole install folder";
        const std::string line = here + "start " + needs.program + " from its install folder";
        if (install.empty())
            return line;
        // The install folder gets the same check before it is recommended without reservation; its
        // own first gap is put in the line otherwise.
        if (const Missing lacksThere = Lacks(needs, install); !lacksThere.what.empty())
            return line + "; the folder of its executable, " + install.string() + ", is not a whole one: it " +
                   lacksThere.what;
        return line + ", " + install.string();
    }
}
