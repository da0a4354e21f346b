#include "editor/AssetReferences.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "editor/ShownFileWrite.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace EDITOR::AssetReferences
{
    namespace
    {
        // A path in one form whatever its letter case, separators and leading ".\" or "./".
        std::string Normal(const std::string& path)
        {
            std::string key = Platform::ToLowerAscii(path);
            std::replace(key.begin(), key.end(), '/', '\\');
            while (key.rfind(".\\", 0) == 0)
                key.erase(0, 2);
            return key;
        }

        // What a text of a file must be to name the asset, and what it becomes.
        struct Reference
        {
            std::string oldPath, newPath; // stored paths
            bool uniqueName = false;

            bool Names(const std::string& text) const
            {
                return Normal(text) == Normal(oldPath) ||
                       (uniqueName && Platform::ToLowerAscii(text) == Platform::ToLowerAscii(ContentFiles::FileName(oldPath)));
            }

            // The new path in the form the text had: a file name alone, or a path with the same
            // leading "./" or ".\", the same separator, and lower case if it was all lower case.
            std::string Rewritten(const std::string& text) const
            {
                const bool lower = text == Platform::ToLowerAscii(text);
                std::string result;
                if (Normal(text) != Normal(oldPath))
                    result = ContentFiles::FileName(newPath);
                else
                {
                    std::string prefix;
                    if (text.rfind("./", 0) == 0 || text.rfind(".\\", 0) == 0)
                        prefix = text.substr(0, 2);
                    result = newPath;
                    while (result.rfind(".\\", 0) == 0 || result.rfind("./", 0) == 0)
                        result.erase(0, 2);
                    const char separator =
                        text.find('/') != std::string::npos && text.find('\\') == std::string::npos ? '/' : '\\';
                    std::replace(result.begin(), result.end(), separator == '/' ? '\\' : '/', separator);
                    result = prefix + result;
                }
                return lower ? Platform::ToLowerAscii(result) : result;
            }
        };

        std::optional<std::string> ReadBytes(const fs::path& path)
        {
            std::error_code ignored;
            return Platform::ReadFileBytes(path, Platform::FileKind::Document, ignored);
        }

        // The text of the JSON string literal whose characters (between its quotes) are `literal`.
        std::string Decode(const std::string& literal)
        {
            if (literal.find('\\') == std::string::npos)
                return literal;
            try
            {
                return nlohmann::json::parse("\"" + literal + "\"").get<std::string>();
            }
            catch (const std::exception&)
            {
                return literal;
            }
        }

        // The document's text with every string literal for which `replace` gives a new text
        // written anew; every other byte stays as it was. Counts the literals replaced.
        std::string RewriteStrings(const std::string& text,
                                   const std::function<std::optional<std::string>(const std::string&)>& replace,
                                   int& replaced)
        {
            std::string out;
            out.reserve(text.size());
            std::size_t at = 0;
            while (at < text.size())
            {
                const std::size_t open = text.find('"', at);
                if (open == std::string::npos)
                    break;
                std::size_t close = open + 1;
                while (close < text.size() && text[close] != '"')
                    close += text[close] == '\\' ? 2 : 1;
                if (close >= text.size())
                    break;
                out.append(text, at, open - at);
                const std::string literal = text.substr(open + 1, close - open - 1);
                // Only texts that can name a file are decoded.
                const std::optional<std::string> with =
                    literal.find('.') != std::string::npos ? replace(Decode(literal)) : std::nullopt;
                if (with)
                {
                    out += nlohmann::json(*with).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                    ++replaced;
                }
                else
                    out.append(text, open, close - open + 1);
                at = close + 1;
            }
            out.append(text, at, std::string::npos);
            return out;
        }

        // Every file below the folder (stored paths) with one of the extensions (lower case), in a fixed order.
        std::vector<std::string> FilesBelow(const std::string& folder, const std::vector<std::string>& extensions)
        {
            std::vector<std::string> files;
            const auto native = Platform::ContentPath(folder);
            std::error_code ec;
            if (!native || !fs::is_directory(*native, ec))
                return files;
            for (fs::recursive_directory_iterator it(*native, ec), end; !ec && it != end; it.increment(ec))
            {
                if (!it->is_regular_file(ec) ||
                    std::find(extensions.begin(), extensions.end(),
                              Platform::ToLowerAscii(it->path().extension().string())) == extensions.end())
                    continue;
                std::string stored = folder;
                for (const fs::path& part : fs::relative(it->path(), *native, ec))
                    stored += "\\" + part.string();
                files.push_back(stored);
            }
            std::sort(files.begin(), files.end());
            return files;
        }

        std::vector<std::string> JsonFiles(const std::string& folder)
        {
            return FilesBelow(folder, {".json"});
        }

        bool IsWordCharacter(char c)
        {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
        }

        // Whether `word` (lower case) stands in the lower-cased line with no letter, digit or '_' beside it.
        bool HoldsWord(const std::string& line, const std::string& word)
        {
            for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1))
            {
                const std::size_t end = at + word.size();
                if ((at == 0 || !IsWordCharacter(line[at - 1])) && (end == line.size() || !IsWordCharacter(line[end])))
                    return true;
            }
            return false;
        }

        std::string Trimmed(const std::string& text)
        {
            const std::size_t first = text.find_first_not_of(" \t\r");
            if (first == std::string::npos)
                return {};
            return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
        }

        // Whether the document names the asset; its rewritten text when `rewrite`. A document that
        // cannot be read is named: whether it names the asset is not known.
        bool Scan(const std::string& file, const Reference& reference, std::string* rewritten)
        {
            const auto native = Platform::ContentPath(file);
            std::error_code error;
            const std::optional<std::string> text =
                native ? Platform::ReadFileBytes(*native, Platform::FileKind::Document, error) : std::nullopt;
            if (!text && native && !Platform::IsMissing(error))
                LogWarning("%s cannot be read (%s): whether it names %s is not known", file.c_str(),
                           Platform::ReasonNotRead(*native, error).c_str(), reference.oldPath.c_str());
            // Any form that names the file holds its name: most documents are passed over unparsed.
            if (!text || Platform::ToLowerAscii(*text).find(Platform::ToLowerAscii(ContentFiles::Stem(reference.oldPath))) ==
                             std::string::npos ||
                !nlohmann::json::accept(*text))
                return false;
            int replaced = 0;
            std::string result = RewriteStrings(
                *text,
                [&reference](const std::string& value) -> std::optional<std::string>
                {
                    if (!reference.Names(value))
                        return std::nullopt;
                    return reference.Rewritten(value);
                },
                replaced);
            if (replaced == 0)
                return false;
            if (rewritten != nullptr)
                *rewritten = std::move(result);
            return true;
        }

        // The text as a JSON string literal ("Cellar Door" in its quotes).
        std::string Quoted(const std::string& text)
        {
            return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }

        // The saved script fields below `node` whose text holds `word` and does not name the file;
        // `owner` is the name of the entity or archetype that holds them ("" when none is known).
        void CollectNamingFields(const nlohmann::json& node, const std::string& owner, const std::string& word,
                                 const Reference& reference, const std::string& file, std::vector<NamingLine>& found)
        {
            if (node.is_array())
            {
                for (const nlohmann::json& child : node)
                    CollectNamingFields(child, owner, word, reference, file, found);
                return;
            }
            if (!node.is_object())
                return;
            const auto type = node.find("Type");
            const auto data = node.find("Data");
            const bool hasData = data != node.end() && data->is_object();
            if (type != node.end() && *type == "ScriptData" && hasData)
            {
                for (const auto& [name, field] : data->items())
                {
                    const auto value = field.find("Data"); // end() of a field that is no object
                    if (value == field.end() || !value->is_string())
                        continue;
                    const std::string& text = value->get_ref<const std::string&>();
                    if (!HoldsWord(Platform::ToLowerAscii(text), word) || reference.Names(text))
                        continue;
                    const std::string held = name + " = " + Quoted(text);
                    found.push_back({file, 0, owner.empty() ? held : Quoted(owner) + ": " + held});
                }
                return;
            }
            // An entity of a scene, or an archetype: a "name" beside its "components".
            std::string inner = owner;
            if (hasData && data->contains("components"))
            {
                const auto name = data->find("name");
                if (name != data->end() && name->is_object() && name->contains("Data") && (*name)["Data"].is_string())
                    inner = (*name)["Data"].get<std::string>();
            }
            for (const nlohmann::json& child : node)
                CollectNamingFields(child, inner, word, reference, file, found);
        }

        // Windows named after the file follow it, with their companions ("Properties##<name>") and
        // their dock; so does the list of open assets.
        void FollowInWindows(const Reference& reference)
        {
            Editor* editor = Editor::Active();
            if (editor == nullptr)
                return;
            const std::string oldDock = ContentFiles::FileName(reference.oldPath);
            const std::string newDock = ContentFiles::FileName(reference.newPath);
            // Only the file's own dock: another file of the old name may have a dock of that name.
            bool ownDock = false;
            for (Dock& dock : editor->docks)
            {
                std::vector<std::pair<std::string, std::string>> renamed;
                for (const auto& window : dock.windows)
                    if (reference.Names(window->name))
                    {
                        renamed.emplace_back(window->name, reference.Rewritten(window->name));
                        window->Rename(renamed.back().second);
                    }
                ownDock = ownDock || (dock.name == oldDock && !renamed.empty());
                for (const auto& [from, to] : renamed)
                    for (const auto& window : dock.windows)
                        if (window->name.size() > from.size() &&
                            window->name.compare(window->name.size() - from.size(), from.size(), from) == 0)
                            window->Rename(window->name.substr(0, window->name.size() - from.size()) + to);
            }
            if (ownDock && oldDock != newDock && editor->FindDock(newDock) == nullptr)
                editor->RenameDock(oldDock, newDock);
            bool listed = false;
            for (std::string& open : editor->preferences.OpenAssets)
                if (reference.Names(open))
                {
                    open = reference.Rewritten(open);
                    listed = true;
                }
            if (listed)
                editor->preferences.Save();
        }
    }

    std::vector<std::string> FilesNaming(const std::string& file)
    {
        const Reference reference{file, file, AssetDatabase::Get().CountMatches(ContentFiles::FileName(file)) == 1};
        std::vector<std::string> naming;
        for (const std::string& candidate : JsonFiles(ContentFiles::Root))
            if (Normal(candidate) != Normal(file) && Scan(candidate, reference, nullptr))
                naming.push_back(candidate);
        return naming;
    }

    std::vector<NamingLine> ScriptLinesNaming(const std::string& file)
    {
        std::vector<NamingLine> found;
        const std::string word = Platform::ToLowerAscii(ContentFiles::Stem(file));
        if (word.empty())
            return found;
        for (const std::string& candidate : FilesBelow(ContentFiles::Root, {".lua", ".cfg"}))
        {
            if (Normal(candidate) == Normal(file))
                continue;
            const auto native = Platform::ContentPath(candidate);
            std::istringstream in(native ? Platform::ReadTextFile(*native, Platform::FileKind::Text).value_or("") : "");
            int number = 0;
            for (std::string line; std::getline(in, line);)
            {
                ++number;
                if (HoldsWord(Platform::ToLowerAscii(line), word))
                    found.push_back({candidate, number, Trimmed(line)});
            }
        }
        return found;
    }

    std::vector<NamingLine> ScriptFieldsNaming(const std::string& file)
    {
        std::vector<NamingLine> found;
        const std::string word = Platform::ToLowerAscii(ContentFiles::Stem(file));
        if (word.empty())
            return found;
        const Reference reference{file, file, AssetDatabase::Get().CountMatches(ContentFiles::FileName(file)) == 1};
        for (const std::string& candidate : JsonFiles(ContentFiles::Root))
        {
            if (Normal(candidate) == Normal(file))
                continue;
            const auto native = Platform::ContentPath(candidate);
            const std::optional<std::string> text = native ? ReadBytes(*native) : std::nullopt;
            // Most documents hold neither the word nor a saved script field: passed over unparsed.
            if (!text || Platform::ToLowerAscii(*text).find(word) == std::string::npos ||
                text->find("\"ScriptData\"") == std::string::npos)
                continue;
            const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
            if (!document.is_discarded())
                CollectNamingFields(document, "", word, reference, candidate, found);
        }
        return found;
    }

    std::string Describe(const NamingLine& line)
    {
        constexpr std::size_t Longest = 80;
        const std::string text = line.text.size() > Longest ? line.text.substr(0, Longest) + "..." : line.text;
        return line.file + (line.line > 0 ? ":" + std::to_string(line.line) : std::string()) + ": " + text;
    }

    std::vector<std::string> FollowMovedFile(const std::string& oldPath, const std::string& newPath, bool uniqueName)
    {
        const Reference reference{oldPath, newPath, uniqueName};
        std::vector<std::string> candidates = JsonFiles(ContentFiles::Root);
        const std::vector<std::string> editorFiles = JsonFiles(".\\EditorAssets");
        candidates.insert(candidates.end(), editorFiles.begin(), editorFiles.end());
        std::vector<std::pair<std::string, std::string>> texts;
        for (const std::string& file : candidates)
            if (std::string text; Scan(file, reference, &text))
                texts.emplace_back(file, std::move(text));
        // The loaded asset and the windows follow the new name first: a window that takes a file as
        // rewritten takes its document as its save now writes it, with the new name in it.
        AssetManager::Get().RenameAsset(AssetDatabase::GetRelativePath(oldPath),
                                        AssetDatabase::GetRelativePath(newPath));
        FollowInWindows(reference);
        std::vector<std::string> rewritten;
        for (const auto& [file, text] : texts)
        {
            const auto native = Platform::ContentPath(file);
            if (native && WriteShownFile(*native, [&native, &text = text]
                                         { return static_cast<bool>(Platform::WriteFileAtomic(*native, text)); }))
                rewritten.push_back(file);
            else
                LogWarning("%s still names %s: it could not be written", file.c_str(), oldPath.c_str());
        }
        return rewritten;
    }
}
