#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/platform/FileStamp.h"

namespace EDITOR
{
    // Thrown by a DoSave that saved through another window (a companion through its document
    // window) when that window's save failed: it has told why already, so nothing more is logged.
    class SaveToldAlready : public std::runtime_error
    {
    public:
        SaveToldAlready() : std::runtime_error("the save was refused, and the log told why") {}
    };

    // What a window's document held at one moment, for it to be put back to (each kind of window
    // keeps its own kind).
    struct DocumentCopy
    {
        virtual ~DocumentCopy() = default;
    };

    // One panel of the editor. The host begins and ends the ImGui window around `DoDraw`, so a
    // window draws only its contents. Windows are held as EditorWindow pointers: the destructor is
    // virtual, so that whoever ends a window ends all of it.
    class EditorWindow
    {
    public:
        EditorWindow(std::string windowName, bool hostFlag);
        virtual ~EditorWindow() = default;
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
        // once, naming the document as the user knows it. A document whose file holds something else
        // than this window loaded or last wrote there (by its bytes, read at every save: a touched file,
        // or the same bytes written back, is no change) is not written over at once: the save is refused
        // with a warning, and a second save writes it. Every write goes through WriteShownFile. A file
        // that does not read (now, or when the window last loaded it) is never written over: every save
        // is refused with a warning that names the file and why, whether or not the window holds
        // changes. A window that kept its document and its unsaved changes when its file stopped reading
        // writes them once the file is mended, as over any file changed on disk. True when the document
        // was written (its DoSave ran through): a refused or failed save is false.
        bool Save();
        // The document as the user knows it: its file's name as on disk ("GuardPatrol.json", as its
        // dock's tab shows it) when the window's name names one file, else the window's title.
        virtual std::string DocumentName() const;
        // The document changed (by an edit that records its own undo step, an undo or a redo).
        void MarkDirty()
        {
            saved = false;
            ++changes;
        }
        // The document changed by an edit that records no step of its own: a field, a panel, a graph
        // act. Once the edit has ended (no field or drag still held) the host records it as one undo
        // step of this window, from copies of the document before and after it.
        void MarkEdited()
        {
            MarkDirty();
            ++edits;
        }
        // A window that keeps a document returns a copy of it as a save would write it; null for a
        // window with none (a companion of another window's document, a window whose asset did not load).
        virtual std::shared_ptr<DocumentCopy> CopyDocument() { return nullptr; }
        // Puts the document back as the copy (one this window made) holds it, and shows it so.
        virtual void RestoreDocument(const DocumentCopy&) {}
        // The document as its save would write it, as text: what a recovery copy holds when the editor
        // ends without asking. Empty for a window with no document of its own, or whose document did
        // not read (nothing whole to keep).
        virtual std::string DocumentText() { return {}; }
        // The one file the window's name names; empty for a name of no file.
        std::optional<std::filesystem::path> DocumentFile() const;
        // RestoreDocument, marked unsaved; the copy is then what the next edit starts from.
        void PutBack(const std::shared_ptr<DocumentCopy>& copy);
        // After an undo or a redo: a document that is back to exactly what its file held when this
        // window last read or wrote it (as its save would write it) has no unsaved change, so it is
        // saved again: its tab is not marked, the close asks nothing of it, no ending copies it. True
        // when it was unsaved and is saved now. Text typed into one of its fields and not taken yet is
        // a change still.
        bool SettleIfAsSaved();
        // A document window records its file's state (its stamp and what it holds, Platform::FileState) once
        // it has loaded it, and whether it reads: every save compares the file with it.
        void NoteFileTime();
        // The reflected type of the window's document ("ScenePreset"); empty for a window that keeps no
        // document of its own. A file of another type does not read for this window, nor does one
        // whose document did not load (DocumentLoaded).
        virtual std::string DocumentType() const { return {}; }
        virtual bool DocumentLoaded() const { return true; }
        // Why the window's file does not read as its document (the reader's words, with the line and
        // column where it stops, or the type it holds beside the window's); empty while it reads. Such
        // a window shows that in place of its document, and no save writes over the file. A companion
        // answers for its document window.
        virtual std::string ReadFault() const { return readFault; }
        // Reads the window's file to learn whether it reads (on opening, on every reload of the file
        // and at every save), through the asset database, which keeps what is found; a file newly
        // found not to read is logged, naming it, unless `tell` is false (a refused save says it).
        void CheckFileReads(bool tell = true);
        // The window's file stopped reading under it while it held unsaved changes of a document it
        // had read whole: it keeps them, out of sight, for a save once the file is mended.
        bool KeepsChanges() const { return keptChanges; }
        // What the host shows, with the fault, in place of a window whose file does not read.
        static constexpr const char* UnreadableTitle = "This file does not read:";
        static constexpr const char* UnreadableAdvice =
            "Nothing of it is shown, and no save writes over it. Mend the file, then Reload it (the browser's "
            "Asset Options).";
        // The same for a window that keeps its unsaved changes.
        static constexpr const char* UnreadableKeptAdvice =
            "Nothing of it is shown, and no save writes over it. This window keeps its unsaved changes: mend the "
            "file, then save to write them over it (Reload drops them).";
        // The step that mends a file that does not read, said where the file is named (its tile, its
        // double-click): with the window that shows it keeping unsaved changes (`window` may be null),
        // a save once the file is mended, since a reload would drop them; else a reload.
        static const char* MendStep(const EditorWindow* window)
        {
            return window != nullptr && (window->KeepsChanges() || !window->saved)
                       ? "Its window keeps its unsaved changes: mend the file, then save them over it (Reload drops "
                         "them)"
                       : "Mend it, then Reload it";
        }
        // The window's file holds something else than the window last read there or wrote there: another
        // program changed it (by its bytes: a touched file, or the same bytes written back, is no change).
        bool FileChangedSinceRead() const;
        // The editor itself wrote this window's file (WriteShownFile) over what the window had read there:
        // the window takes the file as written for what it read, as after its own save.
        void TakeEditorsWrite() { NoteFileTime(); }
        // The state of the file the window last read or wrote; none for a window of no file.
        const std::optional<Platform::FileState>& FileAsRead() const { return fileRead; }
        // The last save was refused because the file changed on disk: windows that save this one
        // for their own changes leave the second save to the user.
        bool WaitsForASecondSave() const { return changedFileSeen.has_value(); }
        // Why the window's last save wrote nothing (ChangedOnDisk; its file does not read, and why; the
        // reason its write failed), as its warning said; empty once a save has written the document or
        // its file was read again, and for a window whose saves were never refused.
        const std::string& SaveRefusal() const { return refusal; }
        static constexpr const char* ChangedOnDisk = "its file was changed on disk after this window loaded it";

        bool open = true;
        bool hostFlag = true;
        bool saved = true;
        // The window's identity and title (the text before "##"); a document's path for document windows.
        std::string name;

        // How often the document was changed and edited since the window opened, and what the host
        // keeps of it to record the next edit (see RecordEndedEdits).
        std::uint64_t changes = 0, edits = 0;
        // How often this window's Save wrote its document (also when a tool window beside it saved through it).
        std::uint64_t writes = 0;
        // Whether the last of them changed what the file holds: a save of a document its file holds
        // already (an edit taken back by hand) leaves the file as it was.
        bool LastSaveChangedFile() const { return changedFile; }
        struct StepState
        {
            // The document as it was after the last change the host has seen.
            std::shared_ptr<DocumentCopy> before;
            std::uint64_t changesSeen = 0, editsSeen = 0;
            // An edit was made and is still going on (a slider being dragged).
            bool editing = false;
        } steps;

    private:
        // The file as the window loaded it or last wrote it; the changed file a save was refused for.
        std::optional<Platform::FileState> fileRead, changedFileSeen;
        bool changedFile = true;
        std::string readFault;
        // The document as the window last read it from its file or wrote it there (DocumentText); none
        // while that is not known.
        std::optional<std::string> savedText;
        void NoteSavedText();
        // The file did not read when the window last loaded it: the window holds none of it.
        bool loadedNone = false;
        bool keptChanges = false;
        // Why the window's file does not read as it is now; empty when it reads (or there is none).
        std::string FaultNow() const;
        // The refusal of a save over the file that does not read, naming it and why.
        void TellUnreadable(const std::string& fault);
        std::string refusal;
    };
}
