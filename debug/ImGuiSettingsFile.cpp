/*
 * Moves ImGui's settings text between the current context and one file. Load decides whether later
 * saves may write at all, and both save paths end in Write, which skips text equal to what the
 * file is known to hold.
 */
#include "debug/ImGuiSettingsFile.h"

#include <imgui.h>

#include "engine/LogSystem.h"
#include "engine/UnreadableFiles.h"
#include "engine/platform/Platform.h"

ImGuiSettingsFile::ImGuiSettingsFile(std::filesystem::path file) : file(std::move(file)) {}

void ImGuiSettingsFile::Load()
{
    // Set before the outcome is known: a missing file still counts as loaded, so the first save
    // can create it.
    loaded = true;
    std::error_code error;
    held = Platform::ReadTextFile(file, Platform::FileKind::Text, error);
    if (held)
        ImGui::LoadIniSettingsFromMemory(held->data(), held->size());
    else if (!Platform::IsMissing(error))
    {
        unreadable = Platform::ReasonNotRead(file, error);
        UnreadableFiles::TellFound(file, unreadable, "the windows take their first places");
    }
}

void ImGuiSettingsFile::SaveIfAsked()
{
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings)
        return;
    // ImGui leaves clearing this flag to the application, so it is cleared even when nothing gets
    // written.
    io.WantSaveIniSettings = false;
    if (loaded && unreadable.empty())
        Write(ImGui::SaveIniSettingsToMemory());
}

void ImGuiSettingsFile::SaveAtEnd()
{
    if (!loaded)
        return;
    if (!unreadable.empty())
        UnreadableFiles::TellNotWritten(file, unreadable);
    else
        Write(ImGui::SaveIniSettingsToMemory());
}

void ImGuiSettingsFile::Write(const std::string& text)
{
    if (held == text)
        return;
    if (const Platform::WriteResult written = Platform::WriteFileAtomic(file, text); !written)
    {
        LogWarning("Could not write %s: %s", file.string().c_str(), written.error.c_str());
        return;
    }
    // Updated only after a successful write, so a failed one is tried again at the next save.
    held = text;
}
