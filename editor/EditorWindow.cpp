#include "editor/EditorWindow.h"

#include <exception>
#include <system_error>

#include "assets/AssetDatabase.h"
#include "debug/FieldEdit.h"
#include "editor/ShownFileWrite.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"

namespace EDITOR
{
    namespace
    {
        // The one file a document's name names; nothing for a name of no file. What the index's scan
        // passed over under the name (a link that leads nowhere or round a loop, a FIFO) stands where
        // the document is, and is named: its window says why it does not read, never shows an empty one.
        std::optional<std::filesystem::path> FileOfName(const std::string& name)
        {
            AssetDatabase& database = AssetDatabase::Get();
            if (name.empty())
                return std::nullopt;
            const int matches = database.CountMatches(name);
            if (matches == 1)
                return Platform::ContentPath(database.ResolveShorthand(name));
            if (const std::string passedOver = matches == 0 ? database.PassedOverKey(name) : std::string();
                !passedOver.empty())
                return Platform::ContentPath(passedOver);
            return std::nullopt;
        }

        // The file as it is now: its stamp and what it holds.
        Platform::FileState DocumentState(const std::string& name)
        {
            const auto native = FileOfName(name);
            return native ? Platform::StateOf(*native, Platform::FileKind::Document) : Platform::FileState{};
        }
    }

    EditorWindow::EditorWindow(std::string windowName, bool flag) : hostFlag(flag), name(std::move(windowName)) {}

    void EditorWindow::NoteFileTime()
    {
        Platform::FileState now = DocumentState(name);
        fileRead = now.stamp ? std::optional<Platform::FileState>(std::move(now)) : std::nullopt;
        changedFileSeen.reset();
        refusal.clear();
        CheckFileReads();
        loadedNone = !readFault.empty();
        if (saved)
            NoteSavedText();
    }

    void EditorWindow::NoteSavedText()
    {
        std::string text = readFault.empty() ? DocumentText() : std::string();
        savedText = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
    }

    bool EditorWindow::SettleIfAsSaved()
    {
        if (saved || !savedText || FieldEdit::Pending(this) || DocumentText() != *savedText)
            return false;
        saved = true;
        return true;
    }

    void EditorWindow::CheckFileReads(bool tell)
    {
        std::string fault = FaultNow();
        if (fault.empty())
            keptChanges = false;
        else if (readFault.empty())
            keptChanges = !saved && !loadedNone;
        if (tell && !fault.empty() && fault != readFault)
        {
            if (keptChanges)
                LogWarning("%s does not read: %s. Its window keeps its unsaved changes, out of sight, and nothing is "
                           "saved over the file: mend it, then save to write them (Reload drops them)",
                           DocumentName().c_str(), fault.c_str());
            else
                LogWarning("%s does not read: %s. Its window shows no document and nothing is saved over the file: "
                           "mend it, then Reload it",
                           DocumentName().c_str(), fault.c_str());
        }
        readFault = std::move(fault);
    }

    std::string EditorWindow::FaultNow() const
    {
        // Through the index, which keeps what it finds: the browser marks the file, and opening it
        // again says why, however the damage was found.
        const auto file = DocumentFile();
        if (!file)
            return {};
        AssetDatabase& database = AssetDatabase::Get();
        std::string fault = database.CountMatches(name) == 1 ? database.CheckReads(name, DocumentType())
                                                             : AssetDatabase::ReadFault(*file, DocumentType());
        std::error_code ec;
        if (fault.empty() && std::filesystem::is_regular_file(*file, ec) && !DocumentType().empty() &&
            !DocumentLoaded())
            fault = "it did not load as " + DocumentType() + " (the log says why)";
        return fault;
    }

    bool EditorWindow::FileChangedSinceRead() const
    {
        return fileRead && Platform::HoldsOtherThan(DocumentState(name), *fileRead);
    }

    std::optional<std::filesystem::path> EditorWindow::DocumentFile() const
    {
        return FileOfName(name);
    }

    std::string EditorWindow::DocumentName() const
    {
        if (const auto file = FileOfName(name))
            return file->filename().string();
        const std::size_t hashes = name.find("##");
        return hashes == std::string::npos || hashes == 0 ? name : name.substr(0, hashes);
    }

    bool EditorWindow::Save()
    {
        // What the window holds of a file that does not read is not that file: an empty document, or
        // an older copy. Written, it would replace everything the file holds. A window with no changes
        // of its own to keep shows the file again only through Reload.
        if (!readFault.empty() && !keptChanges)
        {
            if (const std::string now = DocumentFile() ? FaultNow() : readFault; !now.empty())
                TellUnreadable(now);
            else
            {
                refusal = "its file did not read when this window last read it (" + readFault + ")";
                LogWarning("%s was not saved: %s, so the window shows none of it. Reload the file to show it as it "
                           "is now",
                           DocumentName().c_str(), refusal.c_str());
            }
            return false;
        }
        // The file as it is now. One that reads again under a window that kept its changes is shown
        // again, and written as any file is: at once when it holds what the window read, else at the
        // second save.
        CheckFileReads(false);
        if (!readFault.empty())
        {
            TellUnreadable(readFault);
            return false;
        }
        // Judged by what the file holds, read whole at every save: a touched file, or the same bytes written
        // back, is no change; a rewrite that left the stamp as it was (one tick of a coarse clock) is one.
        const std::optional<Platform::FileState> before =
            fileRead ? std::optional<Platform::FileState>(DocumentState(name)) : std::nullopt;
        if (before)
            if (const Platform::FileState& now = *before;
                Platform::HoldsOtherThan(now, *fileRead) &&
                (!changedFileSeen || Platform::HoldsOtherThan(now, *changedFileSeen)))
            {
                // Another program (or the same file opened elsewhere) wrote it: this window's older copy
                // would replace that without a word.
                changedFileSeen = now;
                refusal = ChangedOnDisk;
                LogWarning("%s was not saved: %s, and saving would replace that change. Save again to write over "
                           "it, or close the window without saving and open the file again",
                           DocumentName().c_str(), ChangedOnDisk);
                return false;
            }
        try
        {
            if (const auto file = fileRead ? DocumentFile() : std::nullopt)
                WriteShownFile(
                    *file,
                    [this]
                    {
                        DoSave();
                        return true;
                    },
                    this);
            else
                DoSave();
            saved = true;
            ++writes;
            refusal.clear();
            if (fileRead)
                NoteFileTime();
            else
                NoteSavedText();
            // A save that left the file's bytes as they were (it held what is shown already) wrote nothing.
            changedFile = !before || !before->stamp || !fileRead || Platform::HoldsOtherThan(*fileRead, *before);
            return true;
        }
        catch (const SaveToldAlready&)
        {
            // Unsaved still; the window it saved through has said why.
        }
        catch (const std::exception& e)
        {
            // The window stays unsaved so the user sees that the document was not written.
            refusal = e.what();
            LogWarning("%s was not saved: %s", DocumentName().c_str(), e.what());
        }
        return false;
    }

    void EditorWindow::TellUnreadable(const std::string& fault)
    {
        refusal = "its file does not read (" + fault + ")";
        LogWarning("%s was not saved: its file does not read (%s), and saving would write over what it holds. %s",
                   DocumentName().c_str(), fault.c_str(),
                   keptChanges ? "Mend the file, then save to write this window's changes (Reload drops them)"
                               : "Mend the file, then Reload it");
    }

    void EditorWindow::ShowReloadedFile()
    {
        // Its steps were made on what the reload replaced: undone now they would reach nothing, or the wrong thing.
        ForgetWindow(this);
        Reloaded();
        ++changes;
        steps.editing = false;
        saved = true;
        keptChanges = false;
        refusal.clear();
        if (fileRead)
            NoteFileTime();
        else
            CheckFileReads();
        loadedNone = !readFault.empty();
        NoteSavedText();
    }

    void EditorWindow::PutBack(const std::shared_ptr<DocumentCopy>& copy)
    {
        if (copy == nullptr)
            return;
        RestoreDocument(*copy);
        MarkDirty();
        steps.before = copy;
        steps.changesSeen = changes;
        steps.editsSeen = edits;
        steps.editing = false;
    }
}
