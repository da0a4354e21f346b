#pragma once
#include <filesystem>
#include <optional>
#include <string>

// What Dear ImGui keeps between runs (the windows' places and sizes, the editor's pane layouts),
// in "imgui.ini" of the working folder, read and written here rather than by ImGui: ImGui takes a
// file it cannot read for none and writes over it in place. Here only a file that does not exist
// is none; one that exists and cannot be read (no permission, a folder in its place) is named with
// the system's reason and never written over; and the file is written as every file the programs
// keep (Platform::WriteFileAtomic: beside it first, through a symbolic link).
// Works on the current context, whose io.IniFilename must be null.
class ImGuiSettingsFile
{
public:
    explicit ImGuiSettingsFile(std::filesystem::path file);

    // Before the context's first frame, once every settings handler is in place: reads the file.
    void Load();
    // Writes the settings when ImGui asks for it (some time after they changed).
    void SaveIfAsked();
    // As the context ends: writes the settings where they differ from the file, or says that the
    // file could not be read and was not written.
    void SaveAtEnd();

    bool Loaded() const { return loaded; }

private:
    void Write(const std::string& text);

    std::filesystem::path file;
    bool loaded = false;
    // Why the file could not be read, when it exists.
    std::string unreadable;
    // What the file holds, as read or last written; none before either.
    std::optional<std::string> held;
};
