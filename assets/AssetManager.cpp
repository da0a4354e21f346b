#include "assets/AssetManager.h"

#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "assets/IAssetStream.h"
#include "assets/PresetLoader.h"
#include "assets/UnreadKeys.h"
#include "engine/JsonLayout.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/Profiler.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/FileRead.h"
#include "engine/platform/Platform.h"
#include "engine/reflection/Database.h"

using json = nlohmann::json;

namespace
{
    void* AllocateStorage(std::uint64_t size, std::uint64_t alignment)
    {
        return ::operator new(size == 0 ? 1 : size, std::align_val_t(alignment));
    }

    void FreeStorage(void* data, std::uint64_t alignment) { ::operator delete(data, std::align_val_t(alignment)); }

    std::uint64_t ValidAlignment(std::uint64_t alignment)
    {
        return alignment == 0 || (alignment & (alignment - 1)) != 0 ? alignof(std::max_align_t) : alignment;
    }

    // Why a stored path names no file of the working folder.
    const char* const OutsideContent = "not a path inside the working folder";

    // Of a key that an object of the file gives twice: the document holds only the last value, so
    // writing it back would drop the other.
    const char* const RepeatedKey = "the key is given more than once, and only its last value is read";

    // The parsed file at a stored path; empty (and logged) when it cannot be opened. A file that
    // is not JSON, or nested too deeply, throws. The keys an object of it repeats are named in
    // `repeatedKeys`; what the text held, in `content`.
    std::optional<json> ReadDocument(const std::string& path, std::vector<std::string>& repeatedKeys,
                                     std::optional<Platform::ContentHash>& content)
    {
        std::optional<std::string> text;
        std::error_code error;
        const auto native = Platform::ContentPath(path);
        if (native)
            text = Platform::ReadTextFile(*native, Platform::FileKind::Document, error);
        if (!text)
        {
            LogError("Failed to open file: %s: %s", path.c_str(),
                     native ? Platform::ReasonNotRead(*native, error).c_str() : OutsideContent);
            return std::nullopt;
        }
        content = Platform::HashOf(*text);
        return JsonReader::Parse(*text, repeatedKeys);
    }

    // Logs "Save Failed: <path>: <reason>" when the document could not be written.
    bool WriteDocument(const std::string& path, const json& document)
    {
        const auto native = Platform::ContentPath(path);
        const Platform::WriteResult written =
            native ? Platform::WriteFileAtomic(*native, JsonLayout::Write(document)) : Platform::WriteResult{OutsideContent};
        if (!written)
            LogError("Save Failed: %s: %s", path.c_str(), written.error.c_str());
        return static_cast<bool>(written);
    }

    // A document's "Type" names the type the database files its asset under (by either of its names).
    bool NamesTheIndexedType(const std::string& fileType, const std::string& indexedType)
    {
        try
        {
            return Reflection::Database::GetTypeByName(fileType).id ==
                   Reflection::Database::GetTypeByName(indexedType).id;
        }
        catch (const Reflection::TypeNotFound&)
        {
            return false;
        }
    }

    const char* TypeNameOfKind(AssetType kind)
    {
        switch (kind)
        {
        case AssetType::Texture: return "Texture";
        case AssetType::Shader: return "Shader";
        case AssetType::Script: return "Script";
        case AssetType::ScriptData: return "ScriptData";
        default: return nullptr;
        }
    }
}

namespace
{
    std::map<int, AssetManager::LoaderFactory>& OfferedLoaders()
    {
        static std::map<int, AssetManager::LoaderFactory> offered;
        return offered;
    }
}

AssetManager::AssetManager() : SystemSingleton("Asset Manager") {}

void AssetManager::OfferLoader(AssetType kind, LoaderFactory make)
{
    OfferedLoaders()[static_cast<int>(kind)] = std::move(make);
}

bool AssetManager::Startup()
{
    loaders.clear();
    loaders[static_cast<int>(AssetType::Preset)] = std::make_shared<PresetLoader>();
    for (const auto& [kind, make] : OfferedLoaders())
        if (make)
            loaders[kind] = make();

    Profiler::ProfileBegin("AssetManager Start");
    AssetDatabase::Get().Load();
    Profiler::ProfileEnd();
    return true;
}

void AssetManager::Shutdown()
{
    UnloadAll();
    loaders.clear();
    AssetDatabase::Get().TellUnwritten();
}

IAssetStream* AssetManager::GetLoader(AssetType kind) const
{
    auto it = loaders.find(static_cast<int>(kind));
    return it == loaders.end() ? nullptr : it->second.get();
}

const Asset* AssetManager::FindRecord(const std::string& recordName) const
{
    auto it = assets.find(recordName);
    return it == assets.end() ? nullptr : it->second.get();
}

void* AssetManager::GetAsset(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto& db = AssetDatabase::Get();
    const std::string key = db.ResolveShorthand(name);
    if (auto it = assets.find(key); it != assets.end() && it->second->loaded)
        return it->second->data;
    if (key.empty())
        return nullptr; // the lookup has said why, once


    const std::string path = AssetDatabase::GetRelativePath(key);
    if (db.GetTypeString(key) == "Raw")
    {
        if (AssetDatabase::TypeFromExtension(path) == AssetType::Raw)
            return nullptr;
        void* result = ImportRawAsset(path);
        if (result != nullptr)
            LogMessage("Loaded: %s", name.c_str());
        return result;
    }

    void* result = LoadInto(key, key, name);
    if (result == nullptr)
        return nullptr;
    assets[key]->loaded = true;
    LogMessage("Loaded: %s", name.c_str());
    return result;
}

void* AssetManager::LoadInstance(const std::string& name)
{
    const std::string key = AssetDatabase::Get().ResolveShorthand(name);
    if (GetAsset(key) == nullptr || FindRecord(key) == nullptr)
        return nullptr;
    void* result = LoadInto(key, MakeInstanceName(key), name);
    if (result != nullptr)
        LogMessage("Loaded Instance: %s", name.c_str());
    return result;
}

void* AssetManager::LoadInto(const std::string& key, const std::string& recordName, const std::string& requested)
{
    if (loading.count(key) != 0)
    {
        LogWarning("Asset %s is requested while it is still loading (it refers to itself)", key.c_str());
        return nullptr;
    }
    auto& db = AssetDatabase::Get();
    const std::string path = AssetDatabase::GetRelativePath(key);
    const std::string typeName = db.GetTypeString(key);
    const AssetType kind = db.GetType(path);
    IAssetStream* loader = GetLoader(kind);
    if (loader == nullptr)
    {
        LogWarning("Could Not Load Asset: %s (no loader for its kind)", requested.c_str());
        return nullptr;
    }

    Asset* record = nullptr;
    // A stand-in kept for references to the file while it did not read: the object is built in its
    // storage, so that they show it; a load that fails leaves the stand-in as it was.
    Asset* standIn = nullptr;
    KeptReference kept;
    const auto fail = [&]() -> void*
    {
        if (standIn != nullptr)
            ReturnToStandIn(*standIn, kept);
        else if (record != nullptr)
            DestroyObject(*record);
        return nullptr;
    };
    try
    {
        const Reflection::TypeInfo& type = Reflection::Database::GetTypeByName(typeName);
        std::vector<std::string> repeatedKeys;
        const bool fromText = textDocument != nullptr && key == textKey;
        // Taken before the read: a write after it makes the stamp differ, never the object.
        std::optional<Platform::FileStamp> stamp;
        std::optional<Platform::ContentHash> content;
        if (const auto native = Platform::ContentPath(path); native && !fromText)
            stamp = Platform::StampOf(*native);
        std::optional<json> document =
            fromText ? std::optional<json>(json::parse(*textDocument)) : ReadDocument(path, repeatedKeys, content);
        if (!document)
            return nullptr;
        // The file may have changed since the scan: the object is built as the indexed type only.
        const json* fileType = document->is_object() && document->contains("Type") ? &(*document)["Type"] : nullptr;
        if (fileType == nullptr || !fileType->is_string() ||
            Reflection::Database::GetTypeByName(fileType->get<std::string>()).id != type.id)
        {
            LogError("Could Not Load Asset: %s (its \"Type\" is not %s)", path.c_str(), typeName.c_str());
            return nullptr;
        }
        if (const auto held = assets.find(Platform::ToLowerAscii(recordName)); held != assets.end())
            if (const auto found = standIns.find(held->second->data); found != standIns.end())
            {
                if (found->second.typeId == type.id)
                {
                    standIn = held->second.get();
                    kept = found->second;
                    standIns.erase(found);
                    DestroyObject(*standIn);
                    standIn->kind = kind;
                }
                else
                {
                    // The file holds another kind than the references keep: another type is never built
                    // where they point. Their stand-in keeps a record of its own, and the file loads as
                    // what it holds.
                    const std::string moved = FreeStandInName(found->second.text);
                    std::shared_ptr<Asset> record = std::move(held->second);
                    assets.erase(held);
                    names[record->data] = moved;
                    assets[moved] = std::move(record);
                }
            }
        void* storage = Allocate(recordName, type.size, type.alignment, kind, false);
        record = assets[Platform::ToLowerAscii(recordName)].get();
        if (!Build(*record, type, path))
            return fail();
        record->loadLoss.clear();
        // Put back from a text (an undo), the file's state was told of when it was read.
        if (!fromText)
            record->lossesNoted.clear();
        for (const std::string& member : repeatedKeys)
            if (NoteLoadLoss(key, member + ": " + RepeatedKey))
                LogWarning("%s: %s: %s; the file is left as it was", key.c_str(), member.c_str(), RepeatedKey);

        // The file's own record keeps where the keys its loader does not read are; an instance's load
        // finds the same keys its file's load found.
        const bool own = Platform::ToLowerAscii(recordName) == key;
        if (own)
        {
            record->unreadKeys.clear();
            collecting.push_back(Collecting{key, {}});
        }
        // Every kind is written as its "Type" and its "Data".
        UnreadKeys::Check(key, *document, {"Type", "Data"}, "");
        loading.insert(key);
        void* result = nullptr;
        try
        {
            result = loader->Load(key, *document, storage);
        }
        catch (const std::exception&)
        {
            if (own)
                collecting.pop_back();
            throw;
        }
        loading.erase(key);
        if (own)
        {
            if (!collecting.back().found.empty())
                record->unreadKeys = UnreadKeys::Locate(*document, collecting.back().found);
            collecting.pop_back();
        }
        if (result == nullptr)
            return fail();
        if (!fromText)
        {
            // Put back from a text (an undo), it still stems from that state.
            record->fileStamp = stamp;
            record->fileContent = content;
        }
        if (standIn != nullptr)
            LogMessage("%s reads now: the references kept to it while it did not read show it", key.c_str());
        return result;
    }
    catch (const std::exception& e)
    {
        loading.erase(key);
        LogError("Could Not Load Asset: %s: %s", path.c_str(), e.what());
        return fail();
    }
}

void* AssetManager::Allocate(const std::string& name, std::uint64_t size, std::uint64_t alignment, AssetType kind,
                             bool embedded)
{
    alignment = ValidAlignment(alignment);
    const std::string recordName =
        embedded ? "Embedded_" + name + "?" + std::to_string(embeddedCounter++) : Platform::ToLowerAscii(name);

    if (auto it = assets.find(recordName); it != assets.end() && it->second->data != nullptr)
    {
        Asset& record = *it->second;
        if (record.size < size || record.alignment < alignment)
        {
            // The object is rebuilt by the caller; a live one is ended before its bytes move.
            DestroyObject(record);
            void* grown = AllocateStorage(std::max(size, record.size), std::max(alignment, record.alignment));
            std::memcpy(grown, record.data, record.size);
            names.erase(record.data);
            FreeStorage(record.data, record.alignment);
            record.data = grown;
            names[grown] = recordName;
            record.size = std::max(size, record.size);
            record.alignment = std::max(alignment, record.alignment);
        }
        return record.data;
    }

    auto record = std::make_shared<Asset>();
    record->data = AllocateStorage(size, alignment);
    record->kind = kind;
    record->embedded = embedded ? 1 : 0;
    record->alignment = alignment;
    record->size = size;
    assets[recordName] = record;
    names[record->data] = recordName;
    return record->data;
}

bool AssetManager::NoteLoadLoss(const std::string& key, const std::string& reason)
{
    auto it = assets.find(Platform::ToLowerAscii(key));
    if (it == assets.end())
        return true;
    if (it->second->loadLoss.empty())
        it->second->loadLoss = reason;
    return it->second->lossesNoted.insert(reason).second;
}

bool AssetManager::NoteOnce(const std::string& key, const std::string& text)
{
    auto it = assets.find(Platform::ToLowerAscii(key));
    return it == assets.end() || it->second->lossesNoted.insert(text).second;
}

bool AssetManager::NoteUnreadKey(const std::string& key, const json& object, const std::string& name,
                                 const std::string& member, const std::string& reason)
{
    const std::string lower = Platform::ToLowerAscii(key);
    for (auto it = collecting.rbegin(); it != collecting.rend(); ++it)
        if (it->key == lower)
        {
            it->found.push_back(UnreadKeys::Found{&object, name, member, reason});
            break;
        }
    return NoteOnce(key, member + ": " + reason);
}

std::string AssetManager::GetLoadLoss(const std::string& name) const
{
    const Asset* record = FindRecord(AssetDatabase::Get().ResolveShorthand(name));
    if (record == nullptr)
        return std::string();
    if (record->loadLoss.empty() && !record->unreadKeys.empty())
        return record->unreadKeys.front().member + ": " + record->unreadKeys.front().reason;
    return record->loadLoss;
}

void AssetManager::SetBuilt(const void* data, std::uint64_t typeId)
{
    auto name = names.find(data);
    if (name == names.end())
        return;
    if (auto record = assets.find(name->second); record != assets.end())
        record->second->builtType = typeId;
}

std::string AssetManager::MakeInstanceName(const std::string& key) const
{
    for (std::uint64_t n = 0;; ++n)
    {
        std::string candidate = "instance_" + key + "?" + std::to_string(n);
        if (assets.find(candidate) == assets.end())
            return candidate;
    }
}

void* AssetManager::ImportRawAsset(const std::string& path)
{
    const AssetType kind = AssetDatabase::TypeFromExtension(path);
    IAssetStream* loader = GetLoader(kind);
    const char* typeName = TypeNameOfKind(kind);
    if (loader == nullptr || typeName == nullptr)
        return nullptr;

    json document;
    Asset* record = nullptr;
    try
    {
        loader->Import(path, document);
        if (!document.is_object() || !document.contains("Type"))
            return nullptr;
        const Reflection::TypeInfo& type = Reflection::Database::GetTypeByName(typeName);
        void* storage = Allocate("Temp_" + path, type.size, type.alignment, kind, false);
        record = assets[Platform::ToLowerAscii("Temp_" + path)].get();
        // Each import replaces what the previous one held.
        if (!Build(*record, type, path))
            return nullptr;
        void* result = loader->Load(path, document, storage);
        if (result == nullptr)
            DestroyObject(*record);
        return result;
    }
    catch (const std::exception& e)
    {
        if (record != nullptr)
            DestroyObject(*record);
        LogError("Could Not Load Asset: %s: %s", path.c_str(), e.what());
        return nullptr;
    }
}

std::string AssetManager::GetAssetName(const void* object)
{
    auto it = names.find(object);
    return it == names.end() ? std::string() : it->second;
}

std::string AssetManager::GetBaseAssetName(const std::string& recordName)
{
    const std::size_t dot = recordName.find('.');
    const std::size_t start = dot == std::string::npos ? 0 : dot;
    const std::size_t end = recordName.find('?', start);
    return recordName.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool AssetManager::SaveAsset(const std::string& typeName, const std::string& name, void* object)
{
    if (object == nullptr || name.empty())
        return false;
    const std::string key = AssetDatabase::Get().ResolveShorthand(name);
    // A file that does not exist yet is created with the letter case its caller wrote.
    const std::string path = name.find('\\') != std::string::npos && name.rfind(".\\", 0) == 0 ? name : AssetDatabase::GetRelativePath(key);
    IAssetStream* loader = GetLoader(AssetDatabase::StringToType(typeName));
    if (loader == nullptr || key.empty())
    {
        LogError("Save Failed: %s: %s", name.c_str(),
                 key.empty() ? "no file of that name" : ("no loader for " + typeName).c_str());
        return false;
    }
    try
    {
        json document = {{"Type", typeName}};
        keptInSaves.clear();
        loader->Save(name, document, object);
        const auto record = assets.find(Platform::ToLowerAscii(key));
        // What the file holds that no loader reads goes back where it was, or nothing is written.
        std::vector<UnreadKeys::Key> moved;
        if (record != assets.end() && !record->second->unreadKeys.empty())
            if (std::string refusal; !UnreadKeys::Place(document, record->second->unreadKeys, refusal, &moved))
            {
                keptInSaves.clear();
                LogError("Save Failed: %s: %s: writing would drop it, so the file is left as it was (take the change "
                         "back, or move or remove the key in the file)",
                         path.c_str(), refusal.c_str());
                return false;
            }
        const auto native = Platform::ContentPath(path);
        if (!native)
        {
            keptInSaves.clear();
            LogError("Save Failed: %s: %s", path.c_str(), OutsideContent);
            return false;
        }
        // A file that holds this object already is left byte for byte; one that changes keeps its layout.
        std::error_code readError;
        const std::optional<std::string> old = Platform::ReadTextFile(*native, Platform::FileKind::Document, readError);
        bool holds = false;
        if (old)
            try
            {
                std::vector<std::string> repeatedKeys;
                holds = JsonReader::Parse(*old, repeatedKeys) == document && repeatedKeys.empty();
            }
            catch (const std::exception&)
            {
                // Not JSON: it is written whole.
            }
        // What the file holds after this save.
        std::string text;
        if (holds)
        {
            keptInSaves.clear();
            text = *old;
        }
        else
        {
            text = JsonLayout::Write(document, old ? JsonLayout::Of(*old) : JsonLayout::Layout{});
            const Platform::WriteResult written = Platform::WriteFileAtomic(*native, text);
            if (!written)
            {
                keptInSaves.clear();
                LogError("Save Failed: %s: %s", path.c_str(), written.error.c_str());
                return false;
            }
            TellKeptReferences(key);
        }
        // The entry records the name the file holds: the loader writes the registered name,
        // which a caller may have asked for by its qualified form ("ECS::ShapeData").
        const auto writtenType = document.find("Type");
        AssetDatabase::Get().AddFile(
            key, writtenType != document.end() && writtenType->is_string() ? writtenType->get<std::string>() : typeName);
        if (record == assets.end())
            return true;
        // The keys are where this write put them.
        record->second->unreadKeys = std::move(moved);
        // The loaded object itself written: it holds the file as it is now. Another object written
        // under its name (a scene's copy in a level editor) leaves it holding the file as it was.
        // Its bytes are what this save wrote, not what the file is read back as: another program's write
        // right after this one is a change the object has not seen.
        if (record->second->data == object)
        {
            record->second->fileStamp = Platform::StampOf(*native);
            record->second->fileContent = Platform::HashOf(text);
        }
        // A save the user asked for writes what is shown; what the file held that the load could
        // not read (its warning said the file was left as it was) is gone from it now.
        if (!holds && !record->second->loadLoss.empty())
        {
            LogWarning("%s: written as shown, without what its load could not read (%s)", key.c_str(),
                       record->second->loadLoss.c_str());
            record->second->loadLoss.clear();
        }
        return true;
    }
    catch (const std::exception& e)
    {
        keptInSaves.clear();
        LogError("Save Failed: %s: %s", path.c_str(), e.what());
        return false;
    }
}

void AssetManager::RenameAsset(const std::string& oldKey, const std::string& newKey)
{
    const std::string from = Platform::ToLowerAscii(oldKey), to = Platform::ToLowerAscii(newKey);
    auto it = assets.find(from);
    if (from == to || it == assets.end() || assets.count(to) != 0)
        return;
    std::shared_ptr<Asset> record = std::move(it->second);
    assets.erase(it);
    if (record->data != nullptr)
        names[record->data] = to;
    // A reference kept to the file while it does not read names it anew, as the files that hold it do.
    if (const auto kept = standIns.find(record->data);
        kept != standIns.end() && Platform::ToLowerAscii(kept->second.text) == from)
        kept->second.text = to;
    assets[to] = std::move(record);
}

void AssetManager::ImportAsset(const std::string& name)
{
    const std::string key = AssetDatabase::Get().ResolveShorthand(name);
    if (key.empty())
        return;
    const std::string path = AssetDatabase::GetRelativePath(key);
    IAssetStream* loader = GetLoader(AssetDatabase::TypeFromExtension(path));
    if (loader == nullptr)
        return;
    json document;
    loader->Import(name, document);
    if (document.is_null())
        return;

    const std::string folder = loader->GetFolderName();
    std::string stem = path.substr(path.rfind('\\') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const std::string target = ".\\Content\\" + (folder.empty() ? "" : folder + "\\") + stem + "_Imported.json";
    // An earlier import may have been edited since: it is never written over.
    const auto targetNative = Platform::ContentPath(target);
    std::error_code ec;
    if (targetNative && std::filesystem::exists(*targetNative, ec))
    {
        LogWarning("Cannot import %s: %s already exists", name.c_str(), target.c_str());
        return;
    }
    if (WriteDocument(target, document))
    {
        AssetDatabase::Get().AddFile(target);
        AssetDatabase::Get().Save();
    }
}

void AssetManager::CreateAsset(const std::string& folder, const std::string& typeName)
{
    const std::string folderKey = AssetDatabase::GetRelativePath(folder);
    const std::size_t colon = typeName.rfind(':');
    const std::string shortType = colon == std::string::npos ? typeName : typeName.substr(colon + 1);
    IAssetStream* loader = GetLoader(AssetDatabase::StringToType(typeName));
    if (loader == nullptr)
        return;

    std::string path;
    for (int n = 0;; ++n)
    {
        path = folderKey + "\\New" + shortType + (n == 0 ? "" : "_" + std::to_string(n)) + ".json";
        auto native = Platform::ContentPath(path);
        if (!native)
            return;
        std::error_code ec;
        if (!std::filesystem::exists(*native, ec))
            break;
    }

    try
    {
        const Reflection::TypeInfo& type = Reflection::Database::GetTypeByName(typeName);
        const std::uint64_t alignment = ValidAlignment(type.alignment);
        void* object = AllocateStorage(type.size, alignment);
        struct Guard
        {
            const Reflection::TypeInfo& type;
            void* object;
            std::uint64_t alignment;
            bool built = false;
            ~Guard()
            {
                if (built && type.destroy)
                    type.destroy(object);
                FreeStorage(object, alignment);
            }
        } guard{type, object, alignment};
        if (type.constructors.empty())
        {
            LogError("Could not create %s: a %s cannot be built", path.c_str(), typeName.c_str());
            return;
        }
        type.constructors.front()(object);
        guard.built = true;
        json document = {{"Type", typeName}};
        loader->Save(folder, document, object);
        if (!WriteDocument(path, document))
            return;
        AssetDatabase::Get().AddFile(path);
        AssetDatabase::Get().Save();
    }
    catch (const std::exception& e)
    {
        LogError("Could not create %s: %s", path.c_str(), e.what());
    }
}

std::string AssetManager::RebuildRefusal(const std::string& key, const Asset& record) const
{
    // Everything that uses the asset points into its storage: the object there is ended only once
    // the file reads as a document of the asset's type, so a damaged file leaves the object whole.
    const std::string path = AssetDatabase::GetRelativePath(key);
    const auto native = Platform::ContentPath(path);
    std::error_code error;
    const std::optional<std::string> text =
        native ? Platform::ReadTextFile(*native, Platform::FileKind::Document, error) : std::nullopt;
    if (!text)
        return std::string("its file could not be opened: ") +
               (native ? Platform::ReasonNotRead(*native, error) : OutsideContent);
    try
    {
        const json document = JsonReader::Parse(*text);
        // The kind of the object loaded, which the index now follows no more than the file does.
        const std::string typeName = Reflection::Database::GetType(record.builtType).name;
        const json* fileType = document.is_object() && document.contains("Type") ? &document["Type"] : nullptr;
        if (fileType == nullptr || !fileType->is_string() ||
            !NamesTheIndexedType(fileType->get<std::string>(), typeName))
            return "its file's \"Type\" is not " + typeName;
        return {};
    }
    catch (const std::exception& e)
    {
        return std::string("its file does not read as a document: ") + e.what();
    }
}

std::string AssetManager::ReloadRefusal(const std::string& name)
{
    auto& db = AssetDatabase::Get();
    const std::string key = db.ResolveShorthand(name);
    if (key.empty())
        return "no file of that name";
    const std::string fault = db.CheckReads(key);
    const auto it = assets.find(key);
    if (it == assets.end() || it->second->builtType == 0)
        return fault;
    return RebuildRefusal(key, *it->second);
}

bool AssetManager::ReloadAsset(const std::string& name)
{
    auto& db = AssetDatabase::Get();
    const std::string key = db.ResolveShorthand(name);
    if (key.empty())
        return false;
    // Known as it is now: a file mended since loads as its kind, and one damaged since is known not
    // to read, as a file damaged at the start is.
    db.CheckReads(key);
    IndexAsItIsNow(key);
    if (auto it = assets.find(key); it != assets.end() && it->second->builtType != 0)
    {
        if (const std::string refusal = RebuildRefusal(key, *it->second); !refusal.empty())
        {
            LogWarning("%s was not reloaded: %s; the loaded asset stays as it was",
                       AssetDatabase::GetRelativePath(key).c_str(), refusal.c_str());
            return false;
        }
        it->second->loaded = false;
        DestroyObject(*it->second);
    }
    return GetAsset(key) != nullptr;
}

bool AssetManager::RefreshAsset(const std::string& name)
{
    auto& db = AssetDatabase::Get();
    if (db.CountMatches(name) != 1)
        return false;
    const std::string key = db.ResolveShorthand(name);
    const auto it = assets.find(key);
    if (it == assets.end() || !it->second->loaded || it->second->builtType == 0)
        return false; // taken from its file as it is when it is first asked for
    // What the file holds decides: a touched file, or the same bytes written back, is the object's still;
    // a rewrite that left the stamp as it was (one tick of a coarse clock) is not.
    const auto native = Platform::ContentPath(key);
    Asset& record = *it->second;
    if (native && record.fileContent)
    {
        const auto text = Platform::ReadTextFile(*native, Platform::FileKind::Document);
        if (text && Platform::HashOf(*text) == *record.fileContent)
        {
            record.fileStamp = Platform::StampOf(*native);
            return false;
        }
    }
    else if (native && record.fileStamp && record.fileStamp == Platform::StampOf(*native))
        return false;
    if (!ReloadRefusal(key).empty())
        return false;
    LogMessage("%s was changed on disk since it was loaded: it is read again",
               AssetDatabase::GetRelativePath(key).c_str());
    return ReloadAsset(key);
}

std::string AssetManager::DocumentText(const std::string& typeName, const std::string& name, void* object)
{
    IAssetStream* loader = GetLoader(AssetDatabase::StringToType(typeName));
    if (object == nullptr || loader == nullptr)
        return {};
    try
    {
        json document = {{"Type", typeName}};
        loader->Save(name, document, object);
        // A copy, not a save: nothing to tell.
        keptInSaves.clear();
        // With the keys of its file that no loader reads, as a save writes them (an undo that puts the
        // copy back keeps them so); one without a place is told of by the save.
        AssetDatabase& database = AssetDatabase::Get();
        if (database.CountMatches(name) == 1)
            if (const auto record = assets.find(database.ResolveShorthand(name));
                record != assets.end() && !record->second->unreadKeys.empty())
            {
                std::string refusal;
                UnreadKeys::Place(document, record->second->unreadKeys, refusal);
            }
        return document.dump();
    }
    catch (const std::exception& e)
    {
        LogError("%s could not be copied: %s", name.c_str(), e.what());
        return {};
    }
}

bool AssetManager::ReloadAssetFromText(const std::string& name, const std::string& text)
{
    const std::string key = AssetDatabase::Get().ResolveShorthand(name);
    const auto it = assets.find(key);
    if (key.empty() || it == assets.end() || it->second->builtType == 0)
        return false;
    // What cannot be read leaves the loaded object whole, as a damaged file does.
    try
    {
        const json document = json::parse(text);
        if (!document.is_object() || !document.contains("Type"))
            throw std::runtime_error("it names no type");
    }
    catch (const std::exception& e)
    {
        LogWarning("%s was not put back: %s", key.c_str(), e.what());
        return false;
    }
    it->second->loaded = false;
    DestroyObject(*it->second);
    textKey = key;
    textDocument = &text;
    void* loaded = GetAsset(key);
    textDocument = nullptr;
    textKey.clear();
    return loaded != nullptr;
}

bool AssetManager::Build(Asset& record, const Reflection::TypeInfo& type, const std::string& path)
{
    DestroyObject(record);
    if (type.constructors.empty())
    {
        LogError("Could Not Load Asset: %s (a %s cannot be built)", path.c_str(), type.name.c_str());
        return false;
    }
    type.constructors.front()(record.data);
    record.builtType = type.id;
    return true;
}

void AssetManager::DestroyObject(Asset& record)
{
    if (record.builtType == 0)
        return;
    const std::uint64_t typeId = record.builtType;
    record.builtType = 0;
    if (record.kind != AssetType::Raw && record.embedded == 0)
        if (IAssetStream* loader = GetLoader(record.kind))
            loader->Unload(record.data);
    try
    {
        const Reflection::TypeInfo& type = Reflection::Database::GetType(typeId);
        if (type.destroy)
            type.destroy(record.data);
    }
    catch (const std::exception&)
    {
        // A type without a record cannot have been built; nothing to end.
    }
}

void AssetManager::Release(const std::string& recordName)
{
    auto it = assets.find(recordName);
    if (it == assets.end())
        return;
    Asset& record = *it->second;
    DestroyObject(record);
    names.erase(record.data);
    standIns.erase(record.data);
    FreeStorage(record.data, record.alignment);
    assets.erase(it);
}

void AssetManager::UnloadAsset(const std::string& name)
{
    for (const std::string& candidate : {name, Platform::ToLowerAscii(name)})
        if (assets.count(candidate) != 0)
            return Release(candidate);
    const std::string key = AssetDatabase::Get().ResolveShorthand(name);
    if (!key.empty())
        Release(key);
}

void AssetManager::UnloadAll()
{
    for (auto& [name, record] : assets)
    {
        DestroyObject(*record);
        FreeStorage(record->data, record->alignment);
    }
    assets.clear();
    names.clear();
    standIns.clear();
    keptInSaves.clear();
}

void AssetManager::TellKeptReferences(const std::string& key)
{
    if (keptInSaves.empty())
        return;
    std::string list;
    int total = 0;
    for (const auto& [kept, count] : keptInSaves)
    {
        const std::string kind = Reflection::Database::GetType(kept.typeId).name;
        list += (list.empty() ? "" : "; ") + kept.text + " (" + std::to_string(count) + "; " +
                UnreadReason(kept.text, kind) + ")";
        total += count;
    }
    keptInSaves.clear();
    LogWarning("%s: written with the %d reference%s to files that do not read kept as they were: %s", key.c_str(),
               total, total == 1 ? "" : "s", list.c_str());
}

void* AssetManager::StandIn(const KeptReference& kept)
{
    if (!kept.own)
        for (const auto& [object, other] : standIns)
            if (!other.own && other.typeId == kept.typeId && other.text == kept.text)
                return const_cast<void*>(object);
    const Reflection::TypeInfo& type = Reflection::Database::GetType(kept.typeId);
    if (type.constructors.empty())
        return nullptr;
    // A named reference's stand-in is the record of the file it names, where that holds no object:
    // once the file reads, its object is built there, for all that kept the reference.
    std::string recordName;
    AssetDatabase& db = AssetDatabase::Get();
    const std::string& text = kept.text;
    const std::string key = kept.own                               ? std::string()
                            : db.CountMatches(text) == 1           ? db.ResolveShorthand(text)
                            : text.find('\\') != std::string::npos ? Platform::ToLowerAscii(text)
                                                                   : std::string();
    if (!key.empty())
        if (const auto held = assets.find(key);
            held == assets.end() || (held->second->builtType == 0 && held->second->size >= type.size &&
                                     held->second->alignment >= ValidAlignment(type.alignment)))
            recordName = key;
    if (recordName.empty())
        recordName = FreeStandInName(text);
    void* storage = Allocate(recordName, type.size, type.alignment, AssetType::Preset, false);
    Asset& record = *assets[recordName];
    // Kind Preset while it stands in: no loader has anything of it to release.
    record.kind = AssetType::Preset;
    type.constructors.front()(storage);
    record.builtType = type.id;
    standIns[storage] = kept;
    return storage;
}

void AssetManager::IndexAsItIsNow(const std::string& name)
{
    AssetDatabase& db = AssetDatabase::Get();
    const int matches = db.CountMatches(name);
    const std::string key = matches == 1                                           ? db.ResolveShorthand(name)
                            : matches == 0 && name.find('\\') != std::string::npos ? Platform::ToLowerAscii(name)
                                                                                   : std::string();
    if (key.empty())
        return;
    // A loaded object keeps the kind it was built as until its file reloads as one.
    if (const auto it = assets.find(key);
        it != assets.end() && it->second->builtType != 0 && !IsStandIn(it->second->data))
        return;
    if (matches == 0)
        db.AddFile(key); // put back since the scan
    else
        db.RecheckFile(key);
}

std::string AssetManager::FreeStandInName(const std::string& text) const
{
    const std::string stem = "unread_" + Platform::ToLowerAscii(text) + "?";
    std::uint64_t n = 0;
    while (assets.count(stem + std::to_string(n)) != 0)
        ++n;
    return stem + std::to_string(n);
}

const AssetManager::KeptReference* AssetManager::FindStandIn(const void* object) const
{
    const auto found = standIns.find(object);
    return found == standIns.end() ? nullptr : &found->second;
}

void AssetManager::NoteKeptInSave(const void* standIn)
{
    const KeptReference* kept = FindStandIn(standIn);
    if (kept == nullptr)
        return;
    for (auto& [noted, count] : keptInSaves)
        if (noted.text == kept->text && noted.typeId == kept->typeId)
        {
            ++count;
            return;
        }
    keptInSaves.emplace_back(*kept, 1);
}

void AssetManager::ReturnToStandIn(Asset& record, const KeptReference& kept)
{
    DestroyObject(record);
    record.kind = AssetType::Preset;
    record.loaded = false;
    const Reflection::TypeInfo& type = Reflection::Database::GetType(kept.typeId);
    type.constructors.front()(record.data);
    record.builtType = type.id;
    standIns[record.data] = kept;
}

std::string AssetManager::UnreadReason(const std::string& text, const std::string& kind)
{
    AssetDatabase& db = AssetDatabase::Get();
    const int matches = db.CountMatches(text);
    if (matches > 1)
        return std::to_string(matches) + " files bear that name";
    const std::string key = matches == 1                           ? db.ResolveShorthand(text)
                            : text.find('\\') != std::string::npos ? Platform::ToLowerAscii(text)
                                                                   : std::string();
    if (key.empty())
        return "no file bears that name";
    const auto native = Platform::ContentPath(key);
    if (!native)
        return OutsideContent;
    // Nothing there (a link to nothing included) is named as the system names it; a file that is there
    // and does not read, with the reader's or the system's words.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::status(*native, ec)))
        return Platform::ReasonNotRead(*native, std::make_error_code(std::errc::no_such_file_or_directory));
    if (std::string fault = AssetDatabase::ReadFault(*native, kind); !fault.empty())
        return fault;
    return "it did not load as " + kind + " (the log says why)";
}
