#pragma once
#include <string>

namespace EDITOR
{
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
        // The window's document moved or was renamed: it is known, and written, under the new name.
        virtual void Rename(const std::string& newName) { name = newName; }

        // `DoSave`, then marks the window saved; a failed save leaves the flag as it was.
        void Save();
        void MarkDirty() { saved = false; }

        bool open = true;
        bool hostFlag = true;
        bool saved = true;
        // The window's identity and title (the text before "##"); a document's path for document windows.
        std::string name;
    };
}
