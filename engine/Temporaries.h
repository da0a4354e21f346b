#pragma once
#include <filesystem>
#include <string_view>

// What a write that did not finish leaves: Platform::WriteFileAtomic's "<file>.tmp<process id>"
// beside the file, once its process has ended (Platform::IsAbandonedTemporary).
namespace Temporaries
{
    // Removes one, logging "Removed <path>, left by a save that did not finish" (or why it stays).
    void Remove(const std::filesystem::path& temporary);
    // Removes every abandoned temporary of the named file directly in the folder, and where that
    // file is a symbolic link, those beside the file it leads to. A file of another program whose
    // name merely ends in ".tmp<digits>", and a link of such a name, are left alone.
    void RemoveAbandoned(const std::filesystem::path& folder, std::string_view fileName);
}
