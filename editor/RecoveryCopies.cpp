/*
 * Turns the texts of unsaved documents into files on disk, and later finds those files again and
 * reports them. Write makes one folder for each call that has text to keep, puts the copies in it
 * and then an index of their originals. List walks the same folders and joins each copy to its
 * index line, and Tell puts what List found into the log and one summary. The functions share no
 * state in memory: the folder layout and the index format are all that connects them, so a change
 * to either in Write must be matched in List.
 */
#include "editor/RecoveryCopies.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"

namespace EDITOR::RecoveryCopies
{
    namespace fs = std::filesystem;

    namespace
    {
        // Year first and every field zero-padded, so that sorting the names as text sorts them by
        // time, which List relies on.
        std::string LocalTimeName()
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            // The formatted time takes 19 characters and its terminator, so it fits.
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
            return text;
        }

        // A new folder of its own, so that nothing in it was there before (another editor ending in
        // the same second gets the next name).
        std::optional<fs::path> NewEndingFolder(const fs::path& folder, std::string& error)
        {
            std::error_code ec;
            // A failure is not examined here: with no parent folder, create_directory below fails
            // too and supplies the error text.
            fs::create_directories(folder, ec);
            const std::string stem = LocalTimeName();
            for (int n = 1; n < 1000; ++n)
            {
                const fs::path candidate = folder / (n == 1 ? stem : stem + "-" + std::to_string(n));
                // True only for the call that made the folder. A folder already there gives false
                // with no error set, which moves on to the next number; a real error ends the
                // search.
                if (fs::create_directory(candidate, ec))
                    return candidate;
                if (ec)
                {
                    error = ec.message();
                    return std::nullopt;
                }
            }
            error = "no free folder name";
            return std::nullopt;
        }

        // "Garden.json", then "Garden-2.json", ...: a name no other copy of this ending has.
        fs::path FreeName(const fs::path& original, std::set<std::string>& taken)
        {
            // A path without a file name still needs a name for its copy.
            const fs::path file = original.filename().empty() ? fs::path("Document") : original.filename();
            const std::string stem = file.stem().string(), extension = file.extension().string();
            for (int n = 1;; ++n)
            {
                std::string name = n == 1 ? file.string() : stem + "-" + std::to_string(n) + extension;
                // The insert fails for a name already used. For Garden.json, Garden-2.json and
                // Garden.json again, the third tries both taken names and becomes Garden-3.json.
                if (taken.insert(name).second)
                    return name;
            }
        }

        // Laid out as a save lays out the file, so the copy can take the original's place as it is.
        std::string AsSaved(const std::string& text)
        {
            const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
            // Text that is not JSON is kept exactly as given rather than lost.
            if (document.is_discarded())
                return text;
            return document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    } // namespace

    // Only names the place and creates nothing; Write makes the folder when there is something to
    // keep.
    std::optional<fs::path> Folder()
    {
        if (const auto user = Platform::UserFolder(Platform::Folder::Roaming))
            return *user / FolderName;
        return std::nullopt;
    }

    std::vector<Kept> Write(const fs::path& folder, const std::vector<Document>& documents)
    {
        // Sized up front so that result i belongs to document i, even where a document is skipped.
        std::vector<Kept> kept(documents.size());
        bool anyText = false;
        for (std::size_t i = 0; i < documents.size(); ++i)
        {
            if (documents[i].text.empty())
                kept[i].error = "its document did not read, so there is nothing whole to keep";
            else
                anyText = true;
        }
        // Returning here avoids leaving an empty folder behind.
        if (!anyText)
            return kept;
        std::string error;
        const std::optional<fs::path> ending = NewEndingFolder(folder, error);
        // The index's own name counts as taken, so a document called Originals.txt is kept as
        // Originals-2.txt and the index cannot replace it.
        std::set<std::string> taken{IndexName};
        std::string index;
        for (std::size_t i = 0; i < documents.size(); ++i)
        {
            if (documents[i].text.empty())
                continue;
            if (!ending)
            {
                kept[i].error = "the folder " + folder.string() + " could not be made (" + error + ")";
                continue;
            }
            const fs::path copy = *ending / FreeName(documents[i].original, taken);
            // A copy that fails is reported in its own result, and the remaining documents are
            // still tried.
            if (const Platform::WriteResult written = Platform::WriteFileAtomic(copy, AsSaved(documents[i].text));
                !written)
            {
                kept[i].error = copy.string() + " could not be written (" + written.error + ")";
                continue;
            }
            kept[i].copy = copy;
            // Added only after the copy is written, so the index lists no copy that failed.
            index += copy.filename().string() + "\t" + documents[i].original.string() + "\n";
        }
        if (ending && !index.empty())
            if (const Platform::WriteResult written = Platform::WriteFileAtomic(*ending / IndexName, index); !written)
                LogWarning("%s could not be written (%s): the recovery copies beside it are whole, but it does not "
                           "say which file each was made from",
                           (*ending / IndexName).string().c_str(), written.error.c_str());
        return kept;
    }

    std::vector<Found> List(const fs::path& folder)
    {
        std::vector<Found> found;
        std::error_code ec;
        // A folder that does not exist gives an empty list, not an error.
        if (!fs::is_directory(folder, ec))
            return found;
        std::vector<fs::path> endings;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec))
                endings.push_back(it->path());
        // The names begin with the time, so their order is the order of the endings.
        std::sort(endings.begin(), endings.end());
        for (const fs::path& ending : endings)
        {
            std::vector<std::pair<std::string, fs::path>> originals;
            // Without a readable index the copies are still listed, each with an empty original.
            if (const auto index = Platform::ReadTextFile(ending / IndexName, Platform::FileKind::Text))
            {
                std::istringstream lines(*index);
                for (std::string line; std::getline(lines, line);)
                    if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                        originals.emplace_back(line.substr(0, tab), line.substr(tab + 1));
            }
            std::vector<fs::path> copies;
            for (fs::directory_iterator it(ending, ec), end; !ec && it != end; it.increment(ec))
            {
                const std::string name = it->path().filename().string();
                if (it->is_regular_file(ec) && name != IndexName && !Platform::TemporaryFileWriter(name))
                    copies.push_back(it->path());
            }
            // Directory iteration has no set order, so sorting keeps the result the same from run
            // to run.
            std::sort(copies.begin(), copies.end());
            for (const fs::path& copy : copies)
            {
                Found one{copy, {}};
                for (const auto& [name, original] : originals)
                    if (name == copy.filename().string())
                        one.original = original;
                found.push_back(std::move(one));
            }
        }
        return found;
    }

    std::string Tell(const fs::path& folder)
    {
        const std::vector<Found> found = List(folder);
        if (found.empty())
            return {};
        const std::size_t count = found.size();
        const std::string summary =
            std::to_string(count) + (count == 1 ? " recovery copy" : " recovery copies") +
            " of unsaved edits (from an editor ended without asking, or discarded after a refused save) " +
            (count == 1 ? "is" : "are") + " kept in " + folder.string() +
            ". To take one back, copy it over its original file (then Reload that file if it is open here); "
            "delete it once it is no longer needed";
        // Passed as an argument, not as the format, because a path in it may contain a percent
        // sign.
        LogWarning("%s", summary.c_str());
        for (const Found& one : found)
            if (one.original.empty())
                LogWarning("Recovery copy %s: the file it was made from is not recorded", one.copy.string().c_str());
            else
                LogWarning("Recovery copy %s holds the unsaved edits of %s", one.copy.string().c_str(),
                           one.original.string().c_str());
        return summary + ". The log lists each copy with the file it was made from.";
    }
} // namespace EDITOR::RecoveryCopies
