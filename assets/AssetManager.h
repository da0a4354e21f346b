#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/AssetDatabase.h"
#include "assets/UnreadKeys.h"
#include "engine/System.h"
#include "engine/platform/FileStamp.h"

class IAssetStream;
namespace Reflection
{
    struct TypeInfo;
}

// The record of one stored object.
struct Asset
{
    void* data = nullptr;
    AssetType kind = AssetType::Raw;
    int embedded = 0;
    std::uint64_t alignment = 1;
    std::uint64_t size = 0;
    bool loaded = false;
    // The reflected type of the object built in the storage; 0 while none is built, so that
    // only built objects are ever destroyed.
    std::uint64_t builtType = 0;
    // Why the object does not hold all of its file (a value skipped, a number repaired); empty
    // when the last load took every value it read.
    std::string loadLoss;
    // The keys of the file that its last load did not read: every write of the file keeps them.
    std::vector<UnreadKeys::Key> unreadKeys;
    // Every reason noted since the last load of the file (instances loaded from it note theirs again).
    std::set<std::string> lossesNoted;
    // The file as it was when the object was last built from it or written to it: the object holds
    // that state of the file (none when it could not be told), and what its text held then.
    std::optional<Platform::FileStamp> fileStamp;
    std::optional<Platform::ContentHash> fileContent;
};

// Owns every loaded asset for the whole run. Callers receive plain pointers into storage that
// stays put until shutdown (reloads rebuild the object in the same storage).
class AssetManager : public SystemSingleton<AssetManager>
{
public:
    AssetManager();

    // The subsystems' loaders, offered once by the program: each Startup builds a fresh loader of
    // every offered kind (scene presets and archetypes are the manager's own).
    using LoaderFactory = std::function<std::shared_ptr<IAssetStream>()>;
    static void OfferLoader(AssetType kind, LoaderFactory make);

    bool Startup() override;
    void Shutdown() override;

    // By short name or key; null when it cannot be loaded (the reason is logged).
    void* GetAsset(const std::string& name);
    // A new independent object filled from the named asset's file.
    void* LoadInstance(const std::string& name);
    void* Allocate(const std::string& name, std::uint64_t size, std::uint64_t alignment, AssetType kind, bool embedded);
    std::string MakeInstanceName(const std::string& key) const;
    void* ImportRawAsset(const std::string& path);
    std::string GetAssetName(const void* object);
    static std::string GetBaseAssetName(const std::string& recordName);
    // Writes the object back to its file, with the keys of the file that no loader reads put back where
    // they were and in the file's own layout (its indentation); a file that already holds the object
    // is left as it is. False (with the reason logged) when the file does not hold the object
    // afterwards: a write failed, or a key of the file would have been dropped.
    bool SaveAsset(const std::string& typeName, const std::string& name, void* object);
    void ImportAsset(const std::string& name);
    void CreateAsset(const std::string& folder, const std::string& typeName);
    // Builds the loaded object again from its file, in the same storage. A file that does not read
    // as a document of the loaded object's type leaves the object as it is (logged). Whether the
    // file reads is noted in the database first (AssetDatabase::CheckReads). True when the asset
    // is loaded from the file afterwards.
    bool ReloadAsset(const std::string& name);
    // Why ReloadAsset would leave the loaded object as it is (its file is gone, does not read, or holds
    // another "Type"); for an asset not loaded, why its file does not read. Empty when it would reload.
    std::string ReloadRefusal(const std::string& name);
    // Whoever takes the asset now takes its file as it is now: a loaded object built from the file
    // (or last written to it) before something else changed what it holds (a touch, or the same text
    // written back, changes nothing) is built again from it (ReloadAsset, in
    // its own storage, so every holder keeps pointing at it). A file that would not reload leaves the
    // object as it is, without a word: whoever shows it checks the file and says why. True when the
    // object was built again.
    bool RefreshAsset(const std::string& name);
    // The document SaveAsset would write for the object (with the keys of its file that no loader
    // reads, where they have a place), as text; empty (the reason logged) when there is none.
    std::string DocumentText(const std::string& typeName, const std::string& name, void* object);
    // ReloadAsset from that text in place of the file (an editor's undo puts an asset back so).
    bool ReloadAssetFromText(const std::string& name, const std::string& text);
    void UnloadAsset(const std::string& name);
    // The file of a loaded asset has a new key (moved or renamed): its record follows, so that
    // everything that names the object writes the new key. Nothing happens when nothing is loaded
    // under the old key, or something is under the new one.
    void RenameAsset(const std::string& oldKey, const std::string& newKey);
    void UnloadAll();

    // Notes, on the record of an asset being loaded, that its object does not take something its
    // file holds; the first reason is kept. Whoever writes the asset back can then spare the file.
    // False when the same reason was noted since the file was last loaded (an instance loaded
    // from it again): its warning was given then.
    bool NoteLoadLoss(const std::string& key, const std::string& reason);
    // Notes, on the record of an asset being loaded, something told of it that is no loss; false when
    // it was noted since the file was last loaded (an instance loaded from it again).
    bool NoteOnce(const std::string& key, const std::string& text);
    // Notes, on the record of an asset being loaded, that `object` (a reference into the document its
    // loader was handed) holds the key `name`, which the loader does not read: the record keeps where
    // it is, and every write of the file puts it back (UnreadKeys). `member` names it as the warnings
    // do; false when the same was noted since the file was last loaded (its warning was given then).
    bool NoteUnreadKey(const std::string& key, const nlohmann::json& object, const std::string& name,
                       const std::string& member, const std::string& reason);
    // The reason noted during the asset's last load (by short name or key), or else the first key of
    // its file that the load did not read; empty when it took its whole file.
    std::string GetLoadLoss(const std::string& name) const;

    // Notes that the storage `data` of a record now holds a built object of the reflected type.
    void SetBuilt(const void* data, std::uint64_t typeId);

    // A reference stored in a document whose file does not read is the document's data. Where this
    // is on (the editor), such a reference is kept: it points at a stand-in, an object of the
    // referenced type built with its defaults (in the record of the file it names, where that holds
    // nothing else), which shows nothing and is written back as the reference was written. Copies
    // of the document carry the pointer along, and once the file reads (Reload, or the next load of
    // it) its object is built in the stand-in's storage, so that everything that kept the reference
    // shows it. Off (the game), such a pointer is left empty and the document is not written back
    // (its load notes the loss).
    void KeepUnreadReferences(bool keep) { keepUnread = keep; }
    bool KeepsUnreadReferences() const { return keepUnread; }
    struct KeptReference
    {
        std::string text;      // the reference as its document wrote it
        std::string typeText;  // the "Type" written beside it
        bool instance = false; // the "Instance" written beside it
        bool own = false;      // a reference to an instance of the file's object, which it shares with none
        std::uint64_t typeId = 0;
    };
    // A stand-in of the type `typeId` names for the reference `kept`: one is shared by every named
    // reference of the same text and type, a reference to an instance gets its own. Null when the type
    // cannot be built.
    void* StandIn(const KeptReference& kept);
    // The reference a stand-in keeps; null for any other object.
    const KeptReference* FindStandIn(const void* object) const;
    bool IsStandIn(const void* object) const { return !standIns.empty() && FindStandIn(object) != nullptr; }
    // Indexes the file a name resolves to as it is now, unless an object loaded from it holds its kind:
    // a file mended or put back since it was indexed loads as what it holds now.
    void IndexAsItIsNow(const std::string& name);
    // Notes that the document being written keeps the reference of this stand-in: SaveAsset names
    // such references in one line.
    void NoteKeptInSave(const void* standIn);
    // Why the file that a reference written `text` names does not read as a `kind` ("Archetype")
    // now: it is not there, is a folder, does not parse, cannot be read, holds another type...
    static std::string UnreadReason(const std::string& text, const std::string& kind);
    IAssetStream* GetLoader(AssetType kind) const;
    const Asset* FindRecord(const std::string& recordName) const;

    std::unordered_map<std::string, std::shared_ptr<Asset>> assets;
    std::map<int, std::shared_ptr<IAssetStream>> loaders;

private:
    // Why the object the record holds would not be built again from its file; empty when it would.
    std::string RebuildRefusal(const std::string& key, const Asset& record) const;
    void* LoadInto(const std::string& key, const std::string& recordName, const std::string& requested);
    // Ends the object the record holds, then builds a default one of the type in its storage.
    bool Build(Asset& record, const Reflection::TypeInfo& type, const std::string& path);
    void DestroyObject(Asset& record);
    void Release(const std::string& recordName);

    // A record name of a stand-in that holds no file's place: "unread_" + the reference + "?" + n.
    std::string FreeStandInName(const std::string& text) const;
    // One warning naming the references kept by stand-ins that the document just written holds.
    void TellKeptReferences(const std::string& key);
    // Makes the record a stand-in again, with the reference it kept, after a load into it failed.
    void ReturnToStandIn(Asset& record, const KeptReference& kept);

    std::uint64_t embeddedCounter = 0;
    bool keepUnread = false;
    std::unordered_map<const void*, KeptReference> standIns;
    std::vector<std::pair<KeptReference, int>> keptInSaves;
    // Record name of every storage, kept with the records: saving asks it for each pointer.
    std::unordered_map<const void*, std::string> names;
    std::unordered_set<std::string> loading; // keys being filled, against self-reference
    // The unread keys found in each file being loaded into its own record, innermost last.
    struct Collecting
    {
        std::string key;
        std::vector<UnreadKeys::Found> found;
    };
    std::vector<Collecting> collecting;
    // While ReloadAssetFromText runs: the key it loads and the document it loads it from.
    std::string textKey;
    const std::string* textDocument = nullptr;
};
