#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Asset keys and the paths stored in data keep their stored form (".\content\scenes\x.json",
// "Content\palette.pal", "./Content/..."): they are identifiers in files. These helpers turn them
// into native paths under the working directory. Every content file access goes through here.
namespace Platform
{
    // The native path (relative to the working directory) that a stored path names. Both
    // separators are accepted and "." components are dropped. Each component is taken as written
    // when it exists, otherwise the first entry of its folder that equals it ignoring ASCII case;
    // components that match nothing are kept as written (a file about to be created).
    // Refused (empty optional): an empty path, an absolute path, a drive letter, any "..".
    std::optional<std::filesystem::path> ContentPath(std::string_view stored);
    // The same under another folder than the working directory (`base` / what it names there).
    std::optional<std::filesystem::path> ContentPath(std::string_view stored, const std::filesystem::path& base);

    // How many times a folder was listed to resolve a path, since the start (for tests and
    // benchmarks). A folder's listing is kept while the folder stays as it was, once a moment has
    // passed since its last change; until then each look-up lists it again.
    std::uint64_t FolderListingsMade();

    // True when the name can be used as one file name inside a folder: not empty, no separator,
    // not "." or "..", no drive colon.
    bool IsPlainFileName(std::string_view name);

    // ASCII lower-casing of every byte, as keys are compared.
    std::string ToLowerAscii(std::string_view text);
}
