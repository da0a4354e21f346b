#include "editor/OpenAsset.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>

#include "ai/BehaviorTree.h"
#include "assets/AssetDatabase.h"
#include "assets/ScenePreset.h"
#include "editor/AssetWindow.h"
#include "editor/BTEditorProperties.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/ContentBrowser.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "editor/EmitterDetails.h"
#include "editor/LevelEditor.h"
#include "editor/LogWindow.h"
#include "editor/Outliner.h"
#include "editor/ParticleEditor.h"
#include "editor/PropertiesWindow.h"
#include "editor/ShapeWindow.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Process.h"
#include "engine/reflection/Database.h"
#include "graphics/particles/ParticleEmitter.h"
#include "physics/Shape.h"

namespace EDITOR
{
    namespace
    {
        ProgramLauncher& Launcher()
        {
            static ProgramLauncher launcher = Platform::RunProcess;
            return launcher;
        }

        void OpenScript(const std::string& path)
        {
            auto native = Platform::ContentPath(path);
            if (!native)
            {
                LogWarning("Cannot open %s: not a path below the working folder", path.c_str());
                return;
            }
            std::vector<std::string> command = CodeEditorCommand();
            if (command.empty())
            {
                LogWarning("No code editor to open %s: set VISUAL or EDITOR", path.c_str());
                return;
            }
            // An absolute path: the editor may run elsewhere, and it never reads it as an option.
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(*native, ec);
            command.push_back(ec ? native->string() : absolute.string());
            Launcher()(command); // the editor's result is not the browser's business
        }

        void OpenJsonAsset(const std::string& path, bool forceAssetWindow);
    } // namespace

    void SetProgramLauncher(ProgramLauncher launcher)
    {
        Launcher() = launcher ? std::move(launcher) : ProgramLauncher(Platform::RunProcess);
    }

    std::vector<std::string> CodeEditorCommand()
    {
        const char* setting = std::getenv("VISUAL");
        if (setting == nullptr || *setting == '\0')
            setting = std::getenv("EDITOR");
        std::vector<std::string> words;
        if (setting == nullptr)
            return words;
        std::istringstream in(setting);
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    }

    void OpenAsset(const std::string& path, bool forceAssetWindow)
    {
        try
        {
            const std::string extension = ContentFiles::Extension(path);
            if (extension == ".lua")
                OpenScript(path);
            else if (extension == ".json")
                OpenJsonAsset(path, forceAssetWindow);
        }
        catch (const std::exception& e)
        {
            LogError("Could not open %s: %s", path.c_str(), e.what());
        }
    }

    namespace
    {
        // The document window of the asset: the one that shows the file already (`held`), else a new
        // one added to the dock. Null when the file is shown in another kind of window (an asset window
        // on a tree), which stays its one document, so companions are never attached to a window
        // nobody keeps.
        template <typename T>
        std::shared_ptr<T> Document(Editor& editor, const std::string& dockName, const std::string& path,
                                    const std::shared_ptr<EditorWindow>& held)
        {
            if (held != nullptr)
                return std::dynamic_pointer_cast<T>(held);
            auto document = std::make_shared<T>(path); // loads the document
            document->NoteFileTime();
            editor.AddWindow(dockName, document);
            return document;
        }

        template <typename T> bool IsType(std::uint64_t typeId)
        {
            return typeId == Reflection::Database::GetType<T>().id;
        }

        void OpenScene(Editor& editor, const std::string& dockName, const std::string& path,
                       const std::shared_ptr<EditorWindow>& held)
        {
            editor.AddDock(dockName, true, false);
            auto level = Document<LevelEditor>(editor, dockName, path, held);
            if (level == nullptr)
                return;
            // Companions whose names the dock holds already are refused by AddWindow.
            editor.AddWindow(dockName, std::make_shared<PropertiesWindow>(level));
            editor.AddWindow(dockName, std::make_shared<Outliner>(level));
            editor.AddWindow(dockName, std::make_shared<ContentBrowser>(dockName));
            editor.AddWindow(dockName, std::make_shared<LogWindow>("LogWindow##" + level->name));
        }

        // A file that does not read opens nothing. A window that shows it already comes forward, having
        // looked at the file now: it keeps its unsaved changes, which a save writes once the file is mended
        // and a reload would drop, so the advice is the step that keeps them.
        void RefuseUnreadable(Editor& editor, const std::string& path, const std::string& key, const std::string& fault)
        {
            const HeldWindow held = editor.DocumentOfFile(key);
            if (held.window != nullptr)
            {
                held.window->CheckFileReads(false);
                if (editor.showWindow)
                    editor.showWindow(held.window.get());
            }
            LogWarning("%s is not opened: it does not read: %s. %s%s", path.c_str(), fault.c_str(),
                       held.window != nullptr ? "Its window is brought forward. " : "",
                       EditorWindow::MendStep(held.window.get()));
        }

        void OpenJsonAsset(const std::string& path, bool forceAssetWindow)
        {
            Editor* editor = Editor::Active();
            if (editor == nullptr)
            {
                LogWarning("Cannot open %s: the editor is not running", path.c_str());
                return;
            }
            AssetDatabase& database = AssetDatabase::Get();
            const std::string key = database.ResolveShorthand(path);
            // Indexed as it is now: a file damaged since it was last read is refused, as at the start.
            const std::string fault = key.empty() ? std::string() : database.CheckReads(key);
            const std::string typeName = key.empty() ? "Raw" : database.GetTypeString(key);
            if (typeName == "Raw")
            {
                // Not shown as an empty document of some kind under its name: that would be saved over it.
                if (!fault.empty())
                    RefuseUnreadable(*editor, path, key, fault);
                return;
            }
            std::uint64_t typeId = 0;
            try
            {
                typeId = Reflection::Database::GetTypeByName(typeName).id;
            }
            catch (const Reflection::TypeNotFound&)
            {
                LogWarning("Cannot open %s: its type %s is not a registered type", path.c_str(), typeName.c_str());
                return;
            }
            // One file is one document, however it is opened and however its path is written: a window
            // that shows it already is brought forward; in a dock of its own, a companion closed since
            // comes back. Two documents of one file would each write over the other's saves.
            const HeldWindow held = editor->DocumentOfFile(key);
            std::string dockName;
            if (held.window != nullptr)
            {
                LogMessage("%s is open already: its window is brought forward", held.window->DocumentName().c_str());
                // The window shows the file as it read it: said, so that nobody takes it for the file as it is now.
                if (held.window->FileChangedSinceRead())
                    LogWarning("%s was changed on disk since its window read it, which shows it as it was: Reload it "
                               "(Asset Options) to show it as it is now%s",
                               held.window->DocumentName().c_str(),
                               held.window->saved ? ""
                                                  : "; that drops the window's unsaved changes, which a save writes "
                                                    "over the change only at the second Ctrl+S");
                if (editor->showWindow)
                    editor->showWindow(held.window.get());
                const Dock* dock = editor->FindDock(held.dock);
                if (dock == nullptr || !dock->secondary)
                    return; // "Main" keeps its own windows
                dockName = held.dock;
            }
            else if (const auto native = Platform::ContentPath(key))
                dockName = editor->NewDockName(*native); // the file's name as on disk ("GuardPatrol.json")
            else
                dockName = database.GetShorthand(key);

            if (forceAssetWindow)
            {
                editor->AddDock(dockName, true, true);
                Document<AssetWindow>(*editor, dockName, path, held.window);
            }
            else if (IsType<ECS::ScenePreset>(typeId))
                OpenScene(*editor, dockName, path, held.window);
            else if (IsType<ECS::ParticleEmitter>(typeId))
            {
                editor->AddDock(dockName, true, false);
                if (auto particles = Document<ParticleEditor>(*editor, dockName, path, held.window))
                    editor->AddWindow(dockName, std::make_shared<EmitterDetails>(particles));
            }
            else if (IsType<BehaviorTree>(typeId))
            {
                editor->AddDock(dockName, true, false);
                if (auto tree = Document<BehaviorTreeEditor>(*editor, dockName, path, held.window))
                    editor->AddWindow(dockName, std::make_shared<BTEditorProperties>(tree));
            }
            else if (IsType<ECS::ShapeData>(typeId))
                Document<ShapeWindow>(*editor, dockName, path, held.window); // the window loads the shape itself
            else
            {
                editor->AddDock(dockName, true, true);
                Document<AssetWindow>(*editor, dockName, path, held.window);
            }
        }
    } // namespace
} // namespace EDITOR
