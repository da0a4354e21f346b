#include "assets/AssetDatabase.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/Temporaries.h"
#include "engine/UnreadableFiles.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "engine/reflection/Database.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

struct AssetDatabase::Document
{
    json value; // null until Load; afterwards always an object
    // Why a JSON file indexed as "Raw" does not read, by key; kept in memory only, renewed
    // whenever the file is indexed.
    std::map<std::string, std::string> faults;
    // Why "Database.json" could not be read when it was loaded (empty when it read, or was not
    // there): the index is then built anew for the run and never written over the file.
    std::string unreadable;
};

namespace
{
    bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

    std::string WithRoot(std::string key)
    {
        if (!Contains(key, ".\\"))
            key.insert(0, ".\\");
        return key;
    }

    // A stored path that names an existing regular file, in native form.
    std::optional<fs::path> ExistingFile(const std::string& stored)
    {
        auto native = Platform::ContentPath(stored);
        std::error_code ec;
        if (!native || !fs::is_regular_file(*native, ec))
            return std::nullopt;
        return native;
    }

    const json* Entry(const json& document, const std::string& key)
    {
        if (!document.is_object())
            return nullptr;
        auto it = document.find(key);
        return it == document.end() ? nullptr : &*it;
    }

    std::string StringMember(const json* entry, const char* member, std::string fallback)
    {
        if (entry == nullptr || !entry->is_object())
            return fallback;
        auto it = entry->find(member);
        return it != entry->end() && it->is_string() ? it->get<std::string>() : fallback;
    }

    std::string ShortNameOf(const std::string& key)
    {
        const std::size_t slash = key.rfind('\\');
        return slash == std::string::npos ? key : key.substr(slash + 1);
    }

    // Whether a path (in key form) is the temporary of a file the engine writes in that folder: a
    // JSON asset anywhere, the palette in Content. A user's file whose name merely ends in
    // ".tmp<digits>" is an asset like any other.
    bool IsSaveTemporary(const std::string& key)
    {
        const std::string name = ShortNameOf(key);
        const std::string_view target = Platform::TemporaryFileTarget(name);
        if (target.empty())
            return false;
        return (target.size() > 5 && target.substr(target.size() - 5) == ".json") ||
               (target == "palette.pal" && WithRoot(key) == ".\\content\\" + name);
    }

    bool IsJsonName(const std::string& name)
    {
        const std::string lower = Platform::ToLowerAscii(name);
        return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".json") == 0;
    }

    // A JSON document's "Type"; empty, with the reader's words in `fault` (for text that does not
    // parse, the line and column where it stops), when the text is no document naming its type.
    std::string TypeOfText(const std::string& text, std::string& fault)
    {
        try
        {
            const json file = JsonReader::Parse(text);
            std::optional<std::string> type = JsonReader::TextAt(file, {"Type"}, fault);
            return type ? std::move(*type) : std::string();
        }
        catch (const std::exception& e)
        {
            fault = e.what();
            return {};
        }
    }

    // Whether two type names ("ECS::ShapeData", "ShapeData") name one reflected type; names that no
    // type is registered under only when they are equal.
    bool SameType(const std::string& one, const std::string& other)
    {
        if (one == other)
            return true;
        try
        {
            return Reflection::Database::GetTypeByName(one).id == Reflection::Database::GetTypeByName(other).id;
        }
        catch (const Reflection::TypeNotFound&)
        {
            return false;
        }
    }

    // The kind an entry records for a file: a JSON file's own "Type", "Raw" for every other file
    // and for JSON that cannot be read (why kept in `fault`): text that does not parse, or a file that
    // exists and cannot be opened or read (the system's reason). `fault` holds what was known before:
    // logged when it is news, so a file looked at again as it stands is not named again.
    std::string TypeOfFile(const std::string& path, const fs::path& native, std::string& fault)
    {
        const std::string known = std::exchange(fault, std::string());
        if (!IsJsonName(path))
            return "Raw";
        std::error_code readError;
        auto text = Platform::ReadTextFile(native, Platform::FileKind::Document, readError);
        if (!text)
        {
            if (!Platform::IsMissing(readError))
            {
                fault = Platform::ReasonNotRead(native, readError);
                if (fault != known)
                    UnreadableFiles::TellFound(path, fault, "it is passed over");
            }
            return "Raw";
        }
        const std::string type = TypeOfText(*text, fault);
        if (fault.empty())
            return type;
        if (fault != known)
            LogError("Corrupt Or Invalid File (%s): %s", path.c_str(), fault.c_str());
        return "Raw";
    }
}

AssetDatabase::AssetDatabase() : document(std::make_unique<Document>()) {}
AssetDatabase::~AssetDatabase() = default;

AssetDatabase& AssetDatabase::Get()
{
    static AssetDatabase instance;
    return instance;
}

std::optional<fs::path> AssetDatabase::FilePath()
{
    auto folder = Platform::UserFolder(Platform::Folder::Roaming);
    if (!folder)
        return std::nullopt;
    return *folder / "Database.json";
}

void AssetDatabase::Load()
{
    document->value = json::object();
    document->faults.clear();
    document->unreadable.clear();
    auto file = FilePath();
    if (!file)
        return;
    Temporaries::RemoveAbandoned(file->parent_path(), file->filename().string());

    std::error_code readError;
    if (auto text = Platform::ReadTextFile(*file, Platform::FileKind::Document, readError))
    {
        std::string problem;
        try
        {
            json parsed = JsonReader::Parse(*text);
            // An empty index was once written as null.
            if (parsed.is_object())
                document->value = std::move(parsed);
            else if (!parsed.is_null())
                problem = std::string("the document is ") + parsed.type_name() + ", not an object";
        }
        catch (const std::exception& e)
        {
            problem = e.what();
        }
        if (!problem.empty())
        {
            // The file holds the global flags, which nothing else records: keep it aside
            // rather than overwrite it with the rebuilt index.
            std::error_code ec;
            const fs::path aside = Platform::MoveAside(*file, ec);
            if (ec)
                LogError("Corrupt Or Invalid File (%s): %s; the asset database is rebuilt, the old file could not be "
                         "kept: %s",
                         file->string().c_str(), problem.c_str(), ec.message().c_str());
            else
                LogError("Corrupt Or Invalid File (%s): %s; the asset database is rebuilt, the old file kept as %s",
                         file->string().c_str(), problem.c_str(), aside.filename().string().c_str());
        }
    }
    else if (!Platform::IsMissing(readError))
    {
        // It holds the global flags, which nothing else records.
        document->unreadable = Platform::ReasonNotRead(*file, readError);
        UnreadableFiles::TellFound(*file, document->unreadable, "the asset database is built anew for this run");
    }

    // One write for the whole scan.
    DropMissingEntries();
    ScanFolderOf(".\\Content", true);
    ScanFolderOf(".\\EditorAssets", true);
    Save();
}

bool AssetDatabase::Save()
{
    auto file = FilePath();
    if (!file || !document->unreadable.empty())
        return false;
    // Names that are not valid UTF-8 cannot be written as JSON text; they are replaced rather
    // than losing the whole document.
    const std::string text = document->value.dump(4, ' ', false, json::error_handler_t::replace);
    // Saved at every start and after each change of the content: written only when it changed.
    if (const auto written = Platform::WriteFileIfChanged(*file, text); !written)
    {
        LogWarning("Could not write the asset database %s: %s", file->string().c_str(), written.error.c_str());
        return false;
    }
    return true;
}

void AssetDatabase::TellUnwritten() const
{
    if (const auto file = FilePath(); file && !document->unreadable.empty())
        UnreadableFiles::TellNotWritten(*file, document->unreadable);
}

void AssetDatabase::PurgeMissing()
{
    DropMissingEntries();
    Save();
}

void AssetDatabase::DropMissingEntries()
{
    json& doc = document->value;
    if (doc.is_object())
    {
        for (auto it = doc.begin(); it != doc.end();)
        {
            // A save's temporary was never an asset, even where an older index holds it.
            if (!IsSaveTemporary(it.key()) && ExistingFile(it.key()))
                ++it;
            else
                it = doc.erase(it);
        }
    }
}

void AssetDatabase::ScanDirectory(const std::string& folder)
{
    ScanFolderOf(folder, false);
    Save();
}

void AssetDatabase::ScanFolderOf(const std::string& folder, bool atStartup)
{
    auto native = Platform::ContentPath(folder);
    std::error_code ec;
    if (!native || !fs::is_directory(*native, ec))
        return;
    ScanFolder(Platform::ToLowerAscii(folder), *native, atStartup);
}

void AssetDatabase::ScanFolder(const std::string& folder, const fs::path& native, bool atStartup)
{
    std::error_code ec;
    for (fs::directory_iterator it(native, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        const std::string path = folder + "\\" + name;
        std::error_code typeError;
        if (IsSaveTemporary(Platform::ToLowerAscii(path)) && it->is_regular_file(typeError))
        {
            // A save in progress, or one that was killed half-way and left torn; a link of that name
            // is the user's.
            if (atStartup && Platform::IsAbandonedTemporary(name) && !it->is_symlink(typeError))
                Temporaries::Remove(it->path());
        }
        else if (it->is_regular_file(typeError))
        {
            if (Entry(document->value, WithRoot(Platform::ToLowerAscii(path))) == nullptr)
                AddExistingFile(path, it->path());
            else
                RecheckEntry(path, it->path());
        }
        else if (it->is_directory(typeError) && !it->is_symlink(typeError))
        {
            // A folder that bears a document's name stands where the document was: named, and then
            // scanned as the folder it is.
            if (IsJsonName(name))
                PassOver(path, it->path());
            // Symbolic links to folders are not followed: a link to an ancestor would never end.
            ScanFolder(Platform::ToLowerAscii(path), it->path(), atStartup);
        }
        else if (!it->is_directory(typeError) || IsJsonName(name))
        {
            // A FIFO, a device, a socket, a link that leads nowhere or in a loop: no file to index.
            PassOver(path, it->path());
        }
    }
}

void AssetDatabase::PassOver(const std::string& path, const fs::path& native)
{
    std::error_code readError;
    if (const int handle = Platform::OpenFileToRead(native, Platform::FileKind::Document, readError); handle >= 0)
    {
        ::close(handle); // it became a file since the scan looked: the next scan indexes it
        return;
    }
    // Kept as a fault of its key, so that the owner of such a file (the editor's preferences) and the
    // browser know it, and a later scan names it again only when its reason changed.
    const std::string reason = Platform::ReasonNotRead(native, readError);
    std::string& known = document->faults[WithRoot(Platform::ToLowerAscii(path))];
    if (known == reason)
        return;
    known = reason;
    // A link to nothing is made into a file by a write through it, as a missing file is.
    if (Platform::IsMissing(readError))
        LogWarning("%s cannot be read (%s): it is passed over", path.c_str(), reason.c_str());
    else
        UnreadableFiles::TellFound(path, reason, "it is passed over");
}

bool AssetDatabase::RecheckEntry(const std::string& path, const fs::path& native)
{
    const std::string key = WithRoot(Platform::ToLowerAscii(path));
    json& entry = document->value[key];
    const std::string type = TypeOfFile(path, native, document->faults[key]);
    const std::string shortName = ShortNameOf(key);
    const auto holds = [&entry](const char* member, const std::string& wanted) {
        auto it = entry.find(member);
        return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == wanted;
    };
    if (entry.is_object() && holds("Type", type) && holds("Shorthand", shortName))
        return false;

    const auto held = [&entry](const char* member) {
        return entry.is_object() && entry.contains(member) ? entry[member].dump() : std::string("nothing");
    };
    LogWarning("%s", ("Asset database: the entry of " + key + " held Type " + held("Type") + " and Shorthand " +
                      held("Shorthand") + "; repaired to \"" + type + "\" and \"" + shortName + "\"")
                         .c_str());
    if (!entry.is_object())
        entry = json{{"Dependencies", nullptr}, {"Global", false}};
    entry["Shorthand"] = shortName;
    entry["Type"] = type;
    return true;
}

void AssetDatabase::AddFile(const std::string& path)
{
    const std::string key = WithRoot(Platform::ToLowerAscii(path));
    if (auto native = ExistingFile(key))
        AddExistingFile(path, *native);
}

void AssetDatabase::AddFile(const std::string& path, const std::string& typeString)
{
    const std::string key = WithRoot(Platform::ToLowerAscii(path));
    if (auto native = ExistingFile(key))
        AddExistingFile(path, *native, &typeString);
}

void AssetDatabase::AddExistingFile(const std::string& path, const fs::path& native, const std::string* knownType)
{
    if (!document->value.is_object())
        document->value = json::object();
    const std::string key = WithRoot(Platform::ToLowerAscii(path));

    json& entry = document->value[key];
    entry["Dependencies"] = nullptr;
    entry["Global"] = false;
    entry["Shorthand"] = ShortNameOf(key);
    if (knownType != nullptr && IsJsonName(key))
    {
        entry["Type"] = *knownType;
        document->faults.erase(key);
    }
    else
        entry["Type"] = TypeOfFile(path, native, document->faults[key]);
}

void AssetDatabase::RecheckFile(const std::string& name)
{
    const std::string key = ResolveShorthand(name);
    if (key.empty() || Entry(document->value, key) == nullptr)
        return;
    if (const auto native = ExistingFile(key); native && RecheckEntry(GetRelativePath(key), *native))
        Save();
}

std::string AssetDatabase::CheckReads(const std::string& name, const std::string& kind)
{
    const std::string key = ResolveShorthand(name);
    const auto native = key.empty() ? std::nullopt : Platform::ContentPath(key);
    if (!native)
        return {};
    // A file the index does not hold yet, or a folder in the file's place, is read as it stands, and
    // nothing is kept of it.
    if (Entry(document->value, key) == nullptr || !ExistingFile(key))
        return ReadFault(*native, kind);
    std::string& fault = document->faults[key];
    const bool didNotRead = !fault.empty();
    const std::string type = TypeOfFile(GetRelativePath(key), *native, fault);
    // A file that reads as it did keeps its entry: a change of kind is for the scan to index.
    json& entry = document->value[key];
    if ((didNotRead || !fault.empty()) && entry.is_object() && entry.value("Type", json()) != type)
    {
        entry["Type"] = type;
        Save();
    }
    // A file of another kind reads, as what it is: for a reader of `kind` it does not.
    if (fault.empty() && !kind.empty() && !SameType(type, kind))
        return "it is of type " + type + ", not " + kind;
    return fault;
}

std::string AssetDatabase::GetReadFault(const std::string& name) const
{
    const auto found = document->faults.find(WithRoot(Platform::ToLowerAscii(name)));
    return found == document->faults.end() ? std::string() : found->second;
}

std::string AssetDatabase::ReadFault(const fs::path& file, const std::string& kind)
{
    if (!IsJsonName(file.filename().string()))
        return {};
    // A file that is not there holds nothing to lose; one that cannot be opened or read may. A
    // document's link that leads nowhere is there: it does not read as the document.
    std::error_code readError, linkError;
    const auto text = Platform::ReadTextFile(file, Platform::FileKind::Document, readError);
    if (!text)
        return Platform::IsMissing(readError) && !fs::is_symlink(fs::symlink_status(file, linkError))
                   ? std::string()
                   : Platform::ReasonNotRead(file, readError);
    std::string fault;
    const std::string type = TypeOfText(*text, fault);
    if (fault.empty() && !kind.empty() && !SameType(type, kind))
        fault = "it is of type " + type + ", not " + kind;
    return fault;
}

void AssetDatabase::RemoveFile(const std::string& name)
{
    json& doc = document->value;
    if (doc.is_object() && doc.contains(name))
    {
        doc.erase(name);
        Save();
    }
    if (auto native = ExistingFile(GetRelativePath(name)))
    {
        std::error_code ec;
        if (!fs::remove(*native, ec))
            LogWarning("Could not delete %s: %s", native->string().c_str(), ec.message().c_str());
    }
}

void AssetDatabase::RenameFile(const std::string& name, const std::string& newName)
{
    const std::string oldPath = GetRelativePath(name);
    auto oldNative = ExistingFile(oldPath);
    if (!oldNative)
        return;
    if (!Platform::IsPlainFileName(newName))
    {
        LogWarning("Cannot rename %s to \"%s\": not a plain file name", name.c_str(), newName.c_str());
        return;
    }

    std::string folder = oldPath.substr(0, oldPath.rfind('\\'));
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    const std::string fileName = oldPath.substr(oldPath.rfind('\\') + 1);
    const std::size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    const std::string newPath = folder + "\\" + newName + extension;

    // On disk the file keeps the letter case of its own extension.
    const std::string nativeName = oldNative->filename().string();
    const fs::path newNative = oldNative->parent_path() / (newName + nativeName.substr(nativeName.size() - extension.size()));
    std::error_code ec;
    if (fs::exists(newNative, ec) || ExistingFile(newPath))
    {
        LogWarning("Cannot rename %s: %s already exists", name.c_str(), newPath.c_str());
        return;
    }
    fs::rename(*oldNative, newNative, ec);
    if (ec)
    {
        LogWarning("Could not rename %s: %s", name.c_str(), ec.message().c_str());
        return;
    }

    // The entry follows the file: lower-case key, and the short name of the new file.
    json& doc = document->value;
    const std::string newKey = Platform::ToLowerAscii(newPath);
    if (doc.is_object() && doc.contains(name))
    {
        json entry = doc[name];
        doc.erase(name);
        if (entry.is_object())
            entry["Shorthand"] = newKey.substr(newKey.rfind('\\') + 1);
        doc[newKey] = std::move(entry);
    }
    else
        AddFile(newPath);
    Save();
}

bool AssetDatabase::MoveFile(const std::string& name, const std::string& folder)
{
    const std::string oldKey = GetRelativePath(name);
    auto oldNative = ExistingFile(oldKey);
    auto folderNative = Platform::ContentPath(folder);
    std::error_code ec;
    if (!oldNative || !folderNative || !fs::is_directory(*folderNative, ec))
    {
        LogWarning("Cannot move %s to %s: no such file or folder", name.c_str(), folder.c_str());
        return false;
    }
    const fs::path newNative = *folderNative / oldNative->filename();
    if (fs::equivalent(*oldNative, newNative, ec))
        return true; // already there

    std::string folderKey = GetRelativePath(folder);
    while (!folderKey.empty() && (folderKey.back() == '\\' || folderKey.back() == '/'))
        folderKey.pop_back();
    const std::string newKey = folderKey + "\\" + Platform::ToLowerAscii(oldNative->filename().string());
    if (fs::exists(newNative, ec) || ExistingFile(newKey))
    {
        LogWarning("Cannot move %s: %s already exists", name.c_str(), newKey.c_str());
        return false;
    }
    fs::rename(*oldNative, newNative, ec);
    if (ec)
    {
        LogWarning("Could not move %s: %s", name.c_str(), ec.message().c_str());
        return false;
    }

    json& doc = document->value;
    if (doc.is_object() && doc.contains(oldKey))
    {
        json entry = doc[oldKey];
        doc.erase(oldKey);
        doc[newKey] = std::move(entry);
    }
    else
        AddFile(newKey);
    Save();
    return true;
}

std::string AssetDatabase::ResolveShorthand(const std::string& name, const std::string& kind) const
{
    if (name.empty())
        return "";
    std::vector<std::string> found;
    if (Contains(name, "\\"))
    {
        // A key as it is; else a folder/name path written with backslashes ("Archetypes\Crate.json").
        // A key of no file is still taken as it is: it may name a file about to be written.
        const std::string key = Platform::ToLowerAscii(name);
        if (Entry(document->value, GetRelativePath(key)) != nullptr)
            return key;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        found = FindShorthand(path);
        if (found.empty())
            return key;
    }
    else
        found = FindShorthand(name);
    // Files of other kinds that bear the same name (a texture's description beside an archetype)
    // do not make the one of the kind asked for ambiguous.
    if (found.size() > 1 && !kind.empty())
    {
        std::vector<std::string> ofKind;
        for (const std::string& key : found)
            if (StringMember(Entry(document->value, key), "Type", "") == kind)
                ofKind.push_back(key);
        if (ofKind.size() == 1)
            found = ofKind;
    }
    if (found.size() == 1)
        return found.front();
    if (found.empty())
    {
        // What the scan passed over (a FIFO, a link that leads nowhere) bears the name all the same:
        // why it is no file is the answer.
        if (const std::string key = PassedOverKey(name); !key.empty())
        {
            LogError("Shorthand not found: %s: %s cannot be read (%s)", name.c_str(), key.c_str(),
                     GetReadFault(key).c_str());
            return "";
        }
        LogError("Shorthand not found: %s: no file of that name under Content or EditorAssets", name.c_str());
    }
    else
        LogError("Shorthand used more than once: %s: %zu files bear that name", name.c_str(), found.size());
    return "";
}

std::string AssetDatabase::PassedOverKey(const std::string& name) const
{
    std::string wanted = Platform::ToLowerAscii(name);
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    for (const auto& [key, fault] : document->faults)
        if (!fault.empty() && Entry(document->value, key) == nullptr &&
            (ShortNameOf(key) == wanted || key.ends_with("\\" + wanted) || key == WithRoot(wanted)))
            return key;
    return {};
}

int AssetDatabase::CountMatches(const std::string& name) const
{
    if (Contains(name, "\\"))
    {
        // A key, else a folder/name path written with backslashes, as ResolveShorthand takes it.
        if (Entry(document->value, GetRelativePath(name)) != nullptr)
            return 1;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        return static_cast<int>(FindShorthand(path).size());
    }
    return static_cast<int>(FindShorthand(name).size());
}

namespace
{
    // Every file's key under a folder as the start-up scan would index it, without reading a file.
    void ListFileKeysOnDisk(const std::string& folder, const fs::path& native, std::vector<std::string>& keys)
    {
        std::error_code ec;
        for (fs::directory_iterator it(native, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        {
            const std::string path = folder + "\\" + Platform::ToLowerAscii(it->path().filename().string());
            std::error_code typeError;
            if (it->is_regular_file(typeError))
            {
                if (!IsSaveTemporary(path))
                    keys.push_back(WithRoot(path));
            }
            else if (it->is_directory(typeError) && !it->is_symlink(typeError))
            {
                ListFileKeysOnDisk(path, it->path(), keys);
            }
        }
    }
}

int AssetDatabase::CountFilesNamed(const fs::path& folder, const std::string& name)
{
    AssetDatabase onDisk;
    onDisk.document->value = json::object();
    std::vector<std::string> keys;
    for (const char* top : {".\\Content", ".\\EditorAssets"})
    {
        std::error_code ec;
        if (const auto native = Platform::ContentPath(top, folder); native && fs::is_directory(*native, ec))
            ListFileKeysOnDisk(Platform::ToLowerAscii(top), *native, keys);
    }
    for (const std::string& key : keys)
        onDisk.document->value[key] = json{{"Shorthand", ShortNameOf(key)}};
    return onDisk.CountMatches(name);
}

std::vector<std::string> AssetDatabase::FindShorthand(const std::string& name) const
{
    std::vector<std::string> found;
    const json& doc = document->value;
    if (!doc.is_object())
        return found;
    std::string wanted = Platform::ToLowerAscii(name);
    if (!Contains(wanted, "/"))
    {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (Platform::ToLowerAscii(StringMember(&*it, "Shorthand", "")) == wanted)
                found.push_back(it.key());
        return found;
    }
    // A path with forward slashes ("Archetypes/Crate.json", "Content/Scenes/MainScene.json"):
    // the keys that end with its whole components.
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    while (wanted.starts_with(".\\"))
        wanted.erase(0, 2);
    if (wanted.empty() || wanted.back() == '\\')
        return found;
    wanted.insert(0, "\\");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key().ends_with(wanted))
            found.push_back(it.key());
    return found;
}

std::string AssetDatabase::GetRelativePath(const std::string& path) { return WithRoot(Platform::ToLowerAscii(path)); }

std::string AssetDatabase::GetTypeString(const std::string& name) const
{
    // Quiet: a name that names no single file is reported by the lookup that loads it.
    std::string key = Platform::ToLowerAscii(name);
    if (!Contains(name, "\\"))
        if (const std::vector<std::string> found = FindShorthand(name); found.size() == 1)
            key = found.front();
    return StringMember(Entry(document->value, WithRoot(key)), "Type", "Raw");
}

AssetType AssetDatabase::GetType(const std::string& name) const
{
    return StringToType(StringMember(Entry(document->value, GetRelativePath(name)), "Type", "Raw"));
}

AssetType AssetDatabase::StringToType(const std::string& type)
{
    if (type == "Texture")
        return AssetType::Texture;
    if (type == "Raw")
        return AssetType::Raw;
    if (type == "Shader")
        return AssetType::Shader;
    if (type == "Script")
        return AssetType::Script;
    if (type == "ScriptData")
        return AssetType::ScriptData;
    return AssetType::Preset;
}

AssetType AssetDatabase::TypeFromExtension(const std::string& name)
{
    if (Contains(name, ".json"))
        return AssetType::Preset;
    if (Contains(name, ".png") || Contains(name, ".jpg"))
        return AssetType::Texture;
    if (Contains(name, ".lua"))
        return AssetType::Script;
    return AssetType::Raw;
}

std::string AssetDatabase::GetShorthand(const std::string& name) const
{
    return StringMember(Entry(document->value, Platform::ToLowerAscii(name)), "Shorthand", "");
}

void AssetDatabase::SetGlobal(const std::string& name, bool global)
{
    const std::string key = Platform::ToLowerAscii(name);
    if (Entry(document->value, key) == nullptr)
        AddFile(key);
    if (!document->value.is_object())
        document->value = json::object();
    json& entry = document->value[key];
    if (!entry.is_object())
        entry = json::object();
    entry["Global"] = global;
}

bool AssetDatabase::IsGlobal(const std::string& name) const
{
    const json* entry = Entry(document->value, Platform::ToLowerAscii(name));
    if (entry == nullptr || !entry->is_object())
        return false;
    auto it = entry->find("Global");
    return it != entry->end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> AssetDatabase::GetAllPaths() const
{
    std::vector<std::string> paths;
    if (document->value.is_object())
        for (auto it = document->value.begin(); it != document->value.end(); ++it)
            paths.push_back(it.key());
    return paths;
}
