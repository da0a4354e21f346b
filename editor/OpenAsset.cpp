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
        // The window of that name in the dock, or null.
        std::shared_ptr<EditorWindow> Held(Editor& editor, const std::string& dockName, const std::string& windowName)
        {
            if (Dock* dock = editor.FindDock(dockName))
                for (const std::shared_ptr<EditorWindow>& window : dock->windows)
                    if (window->name == windowName)
                        return window;
            return nullptr;
        }

        // The document window of the asset: the one the dock already holds, else a new one added
        // to it. Null when the dock holds a window of that name of another kind (the asset is open
        // in an asset window there), so companions are never attached to a window nobody keeps.
        template <typename T>
        std::shared_ptr<T> Document(Editor& editor, const std::string& dockName, const std::string& path)
        {
            if (std::shared_ptr<EditorWindow> held = Held(editor, dockName, path))
            {
                auto document = std::dynamic_pointer_cast<T>(held);
                if (document == nullptr)
                    LogWarning("%s is open in another kind of window already", path.c_str());
                return document;
            }
            auto document = std::make_shared<T>(path); // loads the document
            document->NoteFileTime();
            editor.AddWindow(dockName, document);
            return document;
        }

        template <typename T> bool IsType(std::uint64_t typeId)
        {
            return typeId == Reflection::Database::GetType<T>().id;
        }

        void OpenScene(Editor& editor, const std::string& dockName, const std::string& path)
        {
            editor.AddDock(dockName, true, false);
            auto level = Document<LevelEditor>(editor, dockName, path);
            if (level == nullptr)
                return;
            // Companions whose names the dock holds already are refused by AddWindow.
            editor.AddWindow(dockName, std::make_shared<PropertiesWindow>(level));
            editor.AddWindow(dockName, std::make_shared<Outliner>(level));
            editor.AddWindow(dockName, std::make_shared<ContentBrowser>(dockName));
            editor.AddWindow(dockName, std::make_shared<LogWindow>("LogWindow##" + level->name));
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
                    LogWarning("%s is not opened: it does not read: %s. Mend it, then Reload it", path.c_str(),
                               fault.c_str());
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
            // The dock is named after the file as it is on disk ("GuardPatrol.json").
            const auto native = Platform::ContentPath(key);
            const std::string dockName = native ? native->filename().string() : database.GetShorthand(key);

            if (forceAssetWindow)
            {
                editor->AddDock(dockName, true, true);
                Document<AssetWindow>(*editor, dockName, path);
            }
            else if (IsType<ECS::ScenePreset>(typeId))
                OpenScene(*editor, dockName, path);
            else if (IsType<ECS::ParticleEmitter>(typeId))
            {
                editor->AddDock(dockName, true, false);
                if (auto particles = Document<ParticleEditor>(*editor, dockName, path))
                    editor->AddWindow(dockName, std::make_shared<EmitterDetails>(particles));
            }
            else if (IsType<BehaviorTree>(typeId))
            {
                editor->AddDock(dockName, true, false);
                if (auto tree = Document<BehaviorTreeEditor>(*editor, dockName, path))
                    editor->AddWindow(dockName, std::make_shared<BTEditorProperties>(tree));
            }
            else if (IsType<ECS::ShapeData>(typeId))
                Document<ShapeWindow>(*editor, dockName, path); // the window loads the shape itself
            else
            {
                editor->AddDock(dockName, true, true);
                Document<AssetWindow>(*editor, dockName, path);
            }
        }
    } // namespace
} // namespace EDITOR
