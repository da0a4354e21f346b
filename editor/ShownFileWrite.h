#pragma once
#include <filesystem>
#include <functional>

namespace EDITOR
{
    class EditorWindow;

    // The one way the editor writes a file that a window may show: a window's save, the references a
    // rename or a move follows, a duplicate. `write` writes the file and says whether it did (a throw
    // goes on to the caller, with nothing changed here). Each window that shows the file, other than
    // `writer` (whose own save this is, and which takes what it wrote itself), and that held the file
    // as it was just before the write (the bytes it read or last wrote there), takes the file as
    // written for what it read: the editor's own write is no change to it. A window that did not (the
    // file was changed on disk since it read it, or was not there) keeps what it read, so that its next
    // save still finds the file changed under it and refuses, never taking the editor's write for a
    // change it has seen.
    bool WriteShownFile(const std::filesystem::path& file, const std::function<bool()>& write,
                        const EditorWindow* writer = nullptr);
} // namespace EDITOR
