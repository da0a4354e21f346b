#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The asset kind that selects a loader in the asset manager.
enum class AssetType : int
{
    Preset = 0,
    Texture = 1,
    Raw = 2,
    Shader = 3,
    Script = 4,
    ScriptData = 5,
};

// The index of every file under Content and EditorAssets, kept as "Database.json" in the
// per-user folder. Keys are the files' paths in stored form: lower case, backslashes, ".\" first.
class AssetDatabase
{
public:
    static AssetDatabase& Get();

    // Drops everything and rebuilds from "Database.json" and the two data folders. A
    // "Database.json" that exists and cannot be read is named with the system's reason, and the
    // index is built from the folders alone and never written over it (Save does nothing).
    void Load();
    // Writes the index, when the file does not already hold it. True when the file holds it then;
    // a failed write is logged.
    bool Save();
    // At the end of a run that could not read "Database.json": says that it was not written.
    void TellUnwritten() const;
    void ScanDirectory(const std::string& folder);
    void PurgeMissing();
    void AddFile(const std::string& path);
    // The same for a file just written whose "Type" is known, without reading it back.
    void AddFile(const std::string& path, const std::string& typeString);
    void RemoveFile(const std::string& name);
    void RenameFile(const std::string& name, const std::string& newName);
    // Moves a file into another folder under its own file name; its entry moves with it (flags
    // kept) and the database is saved. Refused with a warning: no such file or folder, or a file
    // of that name already in the folder. True when the file is in the folder afterwards.
    bool MoveFile(const std::string& name, const std::string& folder);

    // The key a name stands for, or "" (logged) when it names no file or more than one. A name is
    // a file's name with its extension ("Crate.json", any case), a path ending in folders of its
    // own written with forward or back slashes ("Archetypes/Crate.json"), or a key
    // (".\content\archetypes\crate.json"; a name with a backslash that is neither a known key
    // nor a path to a file is taken as a key: it may name a file about to be written). Where
    // several files bear the name and exactly one of them has the database Type `kind`
    // ("Archetype"), that one.
    std::string ResolveShorthand(const std::string& name, const std::string& kind = {}) const;
    // The key of what the scan passed over under a short name or a path (a FIFO, a link that leads
    // nowhere or round a loop: something stands there, though no file the index holds), whose fault
    // GetReadFault keeps; empty when nothing was passed over under it.
    std::string PassedOverKey(const std::string& name) const;
    // How many entries a short name or a path names, without logging.
    int CountMatches(const std::string& name) const;
    // The same count over the files under `folder`'s Content and EditorAssets as they are on disk,
    // for the start-up check, which runs before the index exists: nothing is read into the index
    // and nothing is written. An empty folder is the working directory.
    static int CountFilesNamed(const std::filesystem::path& folder, const std::string& name);
    std::string GetTypeString(const std::string& name) const;
    AssetType GetType(const std::string& name) const;
    std::string GetShorthand(const std::string& name) const;
    void SetGlobal(const std::string& name, bool global);
    bool IsGlobal(const std::string& name) const;
    std::vector<std::string> GetAllPaths() const;
    // Indexes the file again as it is now (a file mended since the scan gets its own "Type").
    void RecheckFile(const std::string& name);
    // Reads the file to learn whether it reads, and keeps what it finds: one that stopped reading
    // is indexed as "Raw" with its fault (logged), one that reads again gets its own "Type" back,
    // and a file that reads as it did keeps its entry. Returns why it does not read (as
    // GetReadFault). Every check of a file (a window's, a reload's, opening it) goes through here,
    // so the one record knows the damage however it was found. Read as a document of the reflected
    // type `kind` (as ReadFault), a file of another "Type" does not read either; that is not kept,
    // since the file reads as what it is.
    std::string CheckReads(const std::string& name, const std::string& kind = {});
    // Why the JSON file a key names did not read when it was last indexed (the reader's words,
    // with the line and column where it stops, or the system's reason for a file that exists and
    // cannot be opened or read); empty when it read.
    std::string GetReadFault(const std::string& name) const;
    // The same for the file as it is now; empty for a file that reads, that is not JSON, or that
    // is not there (a link to nothing is there, and does not read). Read as a document of the reflected type `kind` ("ScenePreset"; empty: any type),
    // a file that names another "Type" does not read either: what it holds is said beside `kind`.
    static std::string ReadFault(const std::filesystem::path& file, const std::string& kind = {});

    static std::string GetRelativePath(const std::string& path);
    static AssetType StringToType(const std::string& type);
    static AssetType TypeFromExtension(const std::string& name);

    // "<per-user folder>/Database.json"; empty when there is no per-user folder.
    static std::optional<std::filesystem::path> FilePath();

    const std::string root = ".\\";

private:
    AssetDatabase();
    ~AssetDatabase();
    struct Document;

    // The scan's steps, without the write that the public forms end with.
    void DropMissingEntries();
    // Save temporaries ("<file>.tmp<process id>" of a file the engine writes there) are never
    // indexed; the start-up scan removes those whose save can no longer finish.
    void ScanFolderOf(const std::string& folder, bool atStartup);
    // The keys a short name or a forward-slash path names.
    std::vector<std::string> FindShorthand(const std::string& name) const;
    void ScanFolder(const std::string& folder, const std::filesystem::path& native, bool atStartup);
    // Names an entry that stands where a file of Content could be and is none (a FIFO, a device, a
    // link that leads nowhere or in a loop, a folder named as a document) with the reason, once for
    // each reason, and keeps the reason as the key's fault.
    void PassOver(const std::string& path, const std::filesystem::path& native);
    // Brings a kept entry's "Type" and "Shorthand" in line with its file (logged when it changes).
    // True when the entry changed.
    bool RecheckEntry(const std::string& path, const std::filesystem::path& native);
    void AddExistingFile(const std::string& path, const std::filesystem::path& native,
                         const std::string* knownType = nullptr);

    std::unique_ptr<Document> document;
};
