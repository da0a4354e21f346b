/*
 * Deletes what unfinished saves left behind for one named file. A directory scan picks the matches
 * and passes each to Remove, first in the given folder and then, for a linked file, in the folder
 * of the link's target. Filesystem failures come back as error codes, so a folder that cannot be
 * opened just ends its scan.
 */
#include "engine/Temporaries.h"

#include <string>
#include <system_error>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace Temporaries
{
    void Remove(const fs::path& temporary)
    {
        std::error_code ec;
        // A file that is already gone gives false with no error, so neither message is logged.
        if (fs::remove(temporary, ec))
            LogWarning("Removed %s, left by a save that did not finish", temporary.string().c_str());
        else if (ec)
            LogWarning("Could not remove %s, left by a save that did not finish: %s", temporary.string().c_str(),
                       ec.message().c_str());
    }

    namespace
    {
        void RemoveAbandonedIn(const fs::path& folder, std::string_view fileName)
        {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            {
                const std::string name = it->path().filename().string();
                // Only a plain file, as a write makes it: a link of that name is the user's.
                std::error_code typeError;
                // symlink_status does not follow links, so a link reports its own type and fails
                // the regular-file test.
                if (Platform::TemporaryFileTarget(name) == fileName &&
                    it->symlink_status(typeError).type() == fs::file_type::regular &&
                    Platform::IsAbandonedTemporary(name))
                    Remove(it->path());
            }
        }
    }

    void RemoveAbandoned(const fs::path& folder, std::string_view fileName)
    {
        RemoveAbandonedIn(folder, fileName);
        // A file the user linked elsewhere is written beside the link's target.
        std::error_code ec;
        const fs::path written = Platform::ResolveLinks(folder / fileName, ec);
        // An equal path means no link was followed, and that folder has already been scanned.
        if (!ec && written != folder / fileName)
            RemoveAbandonedIn(written.parent_path(), written.filename().string());
    }
}
