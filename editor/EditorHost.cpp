#include "editor/EditorHost.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/ImGuiBackends.h"
#include "debug/ImGuiRecovery.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/EditorModule.h"
#include "editor/LogWindow.h"
#include "editor/MainModule.h"
#include "editor/RecoveryCopies.h"
#include "editor/WindowInput.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/UnreadableFiles.h"
#include "engine/WindowSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/Platform.h"
#include "engine/platform/QuitSignals.h"

namespace EDITOR
{
    EditorHost::EditorHost() : SystemSingleton("Editor") {}
    EditorHost::~EditorHost() = default;

    namespace
    {
        // The first change of a preference rewrites the file: one that does not hold preferences is
        // moved out of the way first, so that what it held is not lost. One that exists and cannot
        // be read at all (no permission, a folder in its place) stays where it is, and nothing is
        // written over it this run.
        void KeepUntakenPreferences(EditorPreferences& preferences)
        {
            const auto file = Platform::ContentPath(EditorPreferences::FilePath);
            if (!file)
                return;
            std::error_code ec;
            if (!Platform::ReadFileBytes(*file, Platform::FileKind::Document, ec))
            {
                if (Platform::IsMissing(ec))
                    return;
                preferences.unreadable = Platform::ReasonNotRead(*file, ec);
                // The content index names a file it could not read; a folder it takes for a folder.
                if (AssetDatabase::Get().GetReadFault(EditorPreferences::FilePath).empty())
                    UnreadableFiles::TellFound(*file, preferences.unreadable, "the default preferences are used");
                return;
            }
            if (!std::filesystem::is_regular_file(*file, ec))
                return;
            const std::filesystem::path aside = Platform::MoveAside(*file, ec);
            if (ec)
                LogWarning("%s could not be read, nor moved aside (%s)", file->string().c_str(), ec.message().c_str());
            else
                LogWarning("%s could not be read; it was moved to %s and the default preferences are used",
                           file->string().c_str(), aside.string().c_str());
        }
    }

    bool EditorHost::LoadPreferences(EditorPreferences& preferences)
    {
        preferences.unreadable.clear();
        if (AssetDatabase::Get().GetTypeString(EditorPreferences::FilePath) == "EditorPreferences")
        {
            if (const auto* saved =
                    static_cast<const EditorPreferences*>(AssetManager::Get().GetAsset(EditorPreferences::FilePath)))
            {
                preferences = *saved;
                return true;
            }
        }
        KeepUntakenPreferences(preferences);
        return false;
    }

    void EditorHost::Style(ImGuiStyle& style)
    {
        style.Colors[ImGuiCol_WindowBg].w = 1.0f;
        style.Colors[ImGuiCol_PopupBg].w = 1.0f;
        // The chosen tab is the brightest of its row, hovered or not: with ImGui's own colours a tab
        // under the pointer outshines it, so after an undo brings another dock forward the tab just
        // clicked (the pointer still on it) looked chosen.
        const ImVec4 hovered = style.Colors[ImGuiCol_TabHovered];
        style.Colors[ImGuiCol_TabHovered] = style.Colors[ImGuiCol_TabActive];
        style.Colors[ImGuiCol_TabActive] = hovered;
        style.Colors[ImGuiCol_TabUnfocusedActive] = hovered;
    }

    void EditorHost::ClearUndoCopies()
    {
        const auto folder = Platform::ContentPath(OldUndoFolder);
        std::error_code ec;
        if (!folder || !std::filesystem::is_directory(*folder, ec))
            return;
        std::vector<std::filesystem::path> copies;
        for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                copies.push_back(it->path());
        AssetDatabase& database = AssetDatabase::Get();
        for (const std::filesystem::path& copy : copies)
        {
            const std::string key =
                AssetDatabase::GetRelativePath(std::string(OldUndoFolder) + copy.filename().string());
            AssetManager::Get().UnloadAsset(key);
            if (database.CountMatches(key) == 1)
                database.RemoveFile(key); // the entry, then the file
            std::error_code removed;
            std::filesystem::remove(copy, removed);
        }
    }

    std::string EditorHost::UnaskedEnding()
    {
        if (const int signal = Platform::QuitSignal(); signal != 0)
            return Platform::QuitSignalName(signal);
        if (Platform::DisplayLost())
            return std::string("the loss of the display ") + Platform::WatchedDisplayName();
        return {};
    }

    void EditorHost::KeepUnsavedDocuments(Editor& editor, const char* ending)
    {
        const auto unsaved = DockView::UnsavedDocumentWindows(editor);
        if (unsaved.empty())
            return;
        std::vector<RecoveryCopies::Document> documents;
        std::vector<bool> ofAFile;
        for (const auto& [title, window] : unsaved)
        {
            // A window of no file (a tool window unsaved alone) has no document a copy could stand for.
            const std::optional<std::filesystem::path> file = window->DocumentFile();
            ofAFile.push_back(file.has_value());
            documents.push_back(
                {window->DocumentName(),
                 file ? std::filesystem::absolute(*file).lexically_normal() : std::filesystem::path(title),
                 file ? window->DocumentText() : std::string()});
        }
        const auto folder = RecoveryCopies::Folder();
        const std::vector<RecoveryCopies::Kept> kept =
            folder ? RecoveryCopies::Write(*folder, documents) : std::vector<RecoveryCopies::Kept>(documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i)
        {
            const char* name = documents[i].name.c_str();
            if (!kept[i].copy.empty())
                LogWarning("Ended by %s with unsaved changes in %s: they are kept in the recovery copy %s; %s stays "
                           "as last saved",
                           ending, name, kept[i].copy.string().c_str(), documents[i].original.string().c_str());
            else
                LogWarning("Ended by %s with unsaved changes in %s: they could not be kept (%s); its file stays as "
                           "last saved",
                           ending, name,
                           !ofAFile[i] ? "the window keeps no document of its own"
                           : !folder   ? "there is no per-user folder"
                                       : kept[i].error.c_str());
        }
    }

    bool EditorHost::Startup()
    {
        GLFWwindow* window = WindowSystem::Get().window;
        if (window == nullptr)
            return false; // no window, no OpenGL: nothing to draw on
        context = ImGuiBackends::Create(window);
        // With the display gone there is nothing to edit on, and no document is open yet.
        if (context == nullptr || WindowSystem::Get().DisplayGone())
            return false;
        Style(ImGui::GetStyle());
        ClearUndoCopies();
        // Shown from the first frame: above the start's loading lines, the log opens scrolled past it.
        if (const auto recovery = RecoveryCopies::Folder())
            docks.notice = RecoveryCopies::Tell(*recovery);
        docks.Install();
        docks.quit = [this]
        {
            quitConfirmed = true;
            Engine::Quit();
        };
        glfwSetDropCallback(window, DispatchFileDrop);

        // Windows reach the editor as soon as they are made, so it is active before the module.
        editor = std::make_unique<Editor>();
        editor->dockRenamed = [this](const std::string& from, const std::string& to) { docks.RenameDock(from, to); };
        editor->showWindow = [this](const EditorWindow* window) { docks.ShowWindow(*editor, window); };
        Editor::SetActive(editor.get());
        LoadPreferences(editor->preferences);

        module = std::make_shared<MainModule>();
        if (!module->Init())
            LogError("The editor's main module did not start");
        // Refusals and failures are shown where the user works, not only on standard output.
        editor->AddWindow("Main", std::make_shared<LogWindow>("LogWindow##Main"));
        return true;
    }

    void EditorHost::DrawFrame()
    {
        try
        {
            if (module)
                module->Update();
            if (editor)
                docks.Draw(*editor);
        }
        catch (const std::exception& error)
        {
            LogError("%s", error.what());
            ImGuiRecovery::RecoverFrame();
        }
    }

    void EditorHost::Update()
    {
        if (context == nullptr)
            return;
        ImGui::SetCurrentContext(context);
        ImGuiBackends::NewFrame();
        DrawFrame();
        ImGuiBackends::Render();
    }

    void EditorHost::PostUpdate()
    {
        if (quitConfirmed || editor == nullptr || context == nullptr)
            return;
        // Ended by a signal, or with the display gone, there is nobody to ask, and saving unasked could
        // write over a file the user meant to keep: the files stay as they were last saved, and what
        // was not saved goes to recovery copies, which the log names.
        if (const std::string ending = UnaskedEnding(); !ending.empty() && (Engine::IsQuitting() || signalEnding > 0))
        {
            // What was typed before the signal is kept too: the input still queued is handed over
            // (a few frames at most), then a field still being typed in ends as a click elsewhere
            // ends it, and its window takes the text in the frame after.
            ImGui::SetCurrentContext(context);
            const bool typing = EditingText();
            if (signalEnding < MaxSignalEndingFrames && (ImGuiBackends::InputWaiting() > 0 || typing))
            {
                ++signalEnding;
                Platform::NoteQuitProgress();
                if (ImGuiBackends::InputWaiting() == 0)
                    docks.EndTextEdit();
                Engine::SetQuit(false);
                return;
            }
            Engine::Quit();
            quitConfirmed = true;
            KeepUnsavedDocuments(*editor, ending.c_str());
            return;
        }
        if (!Engine::IsQuitting())
            return;
        if (docks.MayQuit(*editor))
            return;
        Engine::SetQuit(false);
        if (GLFWwindow* window = WindowSystem::Get().window)
            glfwSetWindowShouldClose(window, GLFW_FALSE);
    }

    void EditorHost::Shutdown()
    {
        if (module)
        {
            module->Shutdown();
            module.reset();
        }
        // The windows go while the renderer and the assets they hold are still there. Windows
        // left open stay listed in the preferences: they were open when the editor ended.
        if (Editor::Active() == editor.get())
            Editor::SetActive(nullptr);
        if (editor && !editor->preferences.unreadable.empty())
            if (const auto file = Platform::ContentPath(EditorPreferences::FilePath))
                UnreadableFiles::TellNotWritten(*file, editor->preferences.unreadable);
        editor.reset();
        ClearUndoCopies();
        if (context != nullptr)
        {
            if (GLFWwindow* window = WindowSystem::Get().window)
                glfwSetDropCallback(window, nullptr);
            ImGuiBackends::Destroy(context);
            context = nullptr;
        }
    }
}
