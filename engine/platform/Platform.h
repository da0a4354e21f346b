#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The pieces of the other platform that we provide ourselves: per-user folders and safe file writes.
namespace Platform
{
    enum class Folder
    {
        Roaming, // APPDATA, else $XDG_CONFIG_HOME (default ~/.config)
        Local,   // LOCALAPPDATA, else $XDG_DATA_HOME (default ~/.local/share)
    };

    inline constexpr const char* AppFolderName = "Ashenmoor";

    // "<base>/Ashenmoor"; nothing is created. Empty when no base folder can be found.
    std::optional<std::filesystem::path> UserFolder(Folder folder);

    // Writes beside the target first and renames over it, so a failed write never
    // damages the file that was there. Returns false (the old file intact) on failure.
    // The temporary is "<target>.tmp<id of the writing process>".
    bool WriteFileAtomic(const std::filesystem::path& target, std::string_view content);

    // The id of the process that wrote the file when its name has exactly the form of
    // WriteFileAtomic's temporaries ("<name>.tmp<digits>"); empty for every other name.
    std::optional<long> TemporaryFileWriter(std::string_view fileName);
    // The name of the file such a temporary was written for ("<name>" of "<name>.tmp<digits>");
    // empty for every other name.
    std::string_view TemporaryFileTarget(std::string_view fileName);
    // A temporary that no write will finish: its writer no longer runs, or it is this process,
    // whose writes finish within the call that starts them (so a file of its own found between
    // calls comes from an earlier process that had the same id). False for other names.
    bool IsAbandonedTemporary(std::string_view fileName);

    // The whole file with "\r\n" turned into "\n"; empty optional when it cannot be read.
    std::optional<std::string> ReadTextFile(const std::filesystem::path& path);
}
