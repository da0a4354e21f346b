// The core's reader of outside files: the save documents.
#include <exception>

#include "engine/LogSystem.h"
#include "engine/Save.h"
#include "engine/platform/Platform.h"
#include "fuzz/entries/FuzzEntries.h"

namespace FuzzEntries
{
    void SaveDocument(const std::uint8_t* data, std::size_t size)
    {
        const auto folder = Platform::UserFolder(Platform::Folder::Roaming);
        if (!folder)
            return;
        Detail::WriteInput(*folder / "save.json", data, size);
        Save::ResetForTests();
        Save::LoadFiles();
        // As the game's callers use them: a failure is caught and logged.
        try
        {
            Save::SetFloat("Volume", Save::GetFloat("Volume", 1.0f, true) * 0.5f, true);
        }
        catch (const std::exception& e)
        {
            LogWarning("%s", e.what());
        }
        Save::SaveFiles();
        Save::ResetForTests();
    }
}
