#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace EDITOR
{
    // Thrown by a DoSave that saved through another window (a companion through its document
    // window) when that window's save failed: it has told why already, so nothing more is logged.
    class SaveToldAlready : public std::runtime_error
    {
    public:
        SaveToldAlready() : std::runtime_error("the save was refused, and the log told why") {}
    };

    // One panel of the editor. The host begins and ends the ImGui window around `DoDraw`, so a
    // window draws only its contents. Windows are owned through shared pointers to their concrete
    // class, which is why the destructor is not virtual.
    class EditorWindow
    {
    public:
        EditorWindow(std::string windowName, bool hostFlag);
        ~EditorWindow() = default;
        EditorWindow(const EditorWindow&) = delete;
        EditorWindow& operator=(const EditorWindow&) = delete;

        virtual void DoDraw() = 0;
        // Writes the window's document; throws a std::exception when it could not be written.
        virtual void DoSave() = 0;
        // Called once when the host closes the window.
        virtual void OnClose() {}
        // The user closed the window and discarded its unsaved edits (after OnClose): a window that
        // edits a loaded asset in place puts it back as its file holds it.
        virtual void Revert() {}
        // The file the window shows was loaded again (its asset built anew where it was): the window
        // lets go of everything it kept of the object that was there and shows the file as it is now.
        virtual void Reloaded() {}
        // The window's file was loaded again under it: `Reloaded`, then it is as its file, saved, with
        // none of its earlier steps left to undo.
        void ShowReloadedFile();
        // The window's document moved or was renamed: it is known, and written, under the new name.
        virtual void Rename(const std::string& newName) { name = newName; }

        // `DoSave`, then marks the window saved; a failed save leaves the flag as it was and logs why,
        // once, naming the document as the user knows it. A document whose file was written by
        // someone else since this window loaded it is not written over at once: the save is refused
        // with a warning, and a second save writes it.
        void Save();
        // The document as the user knows it: its file's name as on disk ("GuardPatrol.json", as its
        // dock's tab shows it) when the window's name names one file, else the window's title.
        virtual std::string DocumentName() const;
        void MarkDirty() { saved = false; }
        // A document window records its file's write time once it has loaded it.
        void NoteFileTime();
        // The editor itself rewrote this file (the references a rename follows), which the window's
        // copy follows too: no change by someone else.
        void NoteWrittenByEditor(const std::filesystem::path& file);
        // The last save was refused because the file changed on disk: windows that save this one
        // for their own changes leave the second save to the user.
        bool WaitsForASecondSave() const { return changedFileSeen.has_value(); }

        bool open = true;
        bool hostFlag = true;
        bool saved = true;
        // The window's identity and title (the text before "##"); a document's path for document windows.
        std::string name;

    private:
        // The file's write time when loaded or last written here; the changed time a save was refused for.
        std::optional<std::filesystem::file_time_type> fileTime, changedFileSeen;
    };
}
