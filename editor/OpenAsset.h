#pragma once
#include <functional>
#include <string>
#include <vector>

namespace EDITOR
{
    // Opens a content file in the editor. A ".json" asset gets the windows of its kind, together in
    // a dock named after the file (an asset window for any kind when forceAssetWindow is set); a
    // ".lua" script goes to the external code editor. Extensions compare exactly, so other files,
    // capitalised extensions and JSON files the database knows only as "Raw" open nothing (one that
    // does not read says so). A file that a window shows already, in any dock, under any spelling
    // of its path, is not opened again: that window is brought forward. A dock whose name another
    // file's dock has taken is named with the file's folder too. Faults are logged, never thrown.
    void OpenAsset(const std::string& path, bool forceAssetWindow);

    // Starts a program from an argument vector (no shell: every argument reaches it as written)
    // and waits for it; the result is the program's exit code, or -1 when it could not start.
    using ProgramLauncher = std::function<int(const std::vector<std::string>& arguments)>;
    // Replaces the launcher (tests); an empty one restores the real one.
    void SetProgramLauncher(ProgramLauncher launcher);

    // The external code editor's command: the words of the environment variable VISUAL, else of
    // EDITOR, split at white space. Empty when neither is set.
    std::vector<std::string> CodeEditorCommand();
} // namespace EDITOR
