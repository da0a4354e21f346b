#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// The one rule by which the programs read a file whole: only a regular file of a sane size for its
// kind is read. A folder, a FIFO, a device, a socket, a link that leads nowhere or in a loop, and a
// file larger than its kind may be, are refused with the reason, and are never opened in a way
// that could wait (a FIFO without a writer) or read for ever (a device such as /dev/zero). Such a
// file is not a missing file: only "No such file or directory" is (IsMissing).
namespace Platform
{
    // The kinds of file the programs read whole. Each has a most it may hold (MostBytes), far above
    // what a real one holds, so that only a file of no sane size is refused.
    enum class FileKind
    {
        Document, // JSON: scenes, archetypes, trees, shapes, asset descriptions, Database.json, the saves, preferences
        Text,     // Lua scripts, GLSL shaders, config.cfg and the files it runs, imgui.ini, the editor's recovery index
        Image,    // the pictures of textures (PNG, JPEG, ...)
        Sound,    // sounds and music (WAV, Ogg, FLAC, ...)
        Font,     // the text's TrueType font
        Palette,  // palette.pal
    };
    std::uintmax_t MostBytes(FileKind kind);

    // The reasons of the rule that are not the system's: "Is a FIFO, not a regular file", "File too
    // large: more than the 64 MB a document may hold", ...
    const std::error_category& FileReadCategory();

    // Why a node of this type (a stat's st_mode) is no regular file ("Is a directory", "Is a FIFO,
    // not a regular file", ...); nothing for a regular file.
    std::error_code NotRegular(unsigned mode);

    // A descriptor of the file opened to be read (blocking, close-on-exec), or -1 with the reason in
    // `error` when it may not be read whole under the rule above. The caller closes it.
    int OpenFileToRead(const std::filesystem::path& path, FileKind kind, std::error_code& error);
    // The same of any size: whether a write may replace what is there (WriteFileAtomic).
    int OpenToReplace(const std::filesystem::path& path, std::error_code& error);

    // The whole file as it is, byte for byte; empty optional, with the reason, when it cannot be read.
    std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, FileKind kind, std::error_code& error);
    // The whole file with "\r\n" turned into "\n"; empty optional when it cannot be read (the
    // reason in `error`, where given).
    std::optional<std::string> ReadTextFile(const std::filesystem::path& path, FileKind kind);
    std::optional<std::string> ReadTextFile(const std::filesystem::path& path, FileKind kind, std::error_code& error);

    // Whether a failed read means that there is no file (a first run, a file still to be made).
    // Only "No such file or directory" does: a file that exists and cannot be read (no permission,
    // an I/O error, a folder, a FIFO or a device in its place) is not a missing file, nor is a link
    // into a folder that does not exist (a synced folder not mounted), and nothing may be written
    // over it.
    bool IsMissing(const std::error_code& error);

    // Why `file` was not read, as a person needs it: the reason, and where the file is a symbolic
    // link, where it leads ("Is a device, not a regular file; a link to /dev/zero").
    std::string ReasonNotRead(const std::filesystem::path& file, const std::error_code& error);
} // namespace Platform
