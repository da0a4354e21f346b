#include "editor/DockView.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/ImGuiRecovery.h"
#include "editor/Editor.h"
#include "engine/LogSystem.h"

namespace EDITOR
{
    namespace
    {
        // The size a dock's window takes the first time it is shown (later ones keep imgui.ini's).
        constexpr float SecondaryDockWidth = 960.0f;
        constexpr float SecondaryDockHeight = 640.0f;

        void DrawContents(EditorWindow& window)
        {
            const ImGuiRecovery::Point point = ImGuiRecovery::Save();
            try
            {
                window.DoDraw();
            }
            catch (const std::exception& error)
            {
                LogError("%s: %s", window.name.c_str(), error.what());
                ImGuiRecovery::RestoreTo(point);
            }
        }

        void Close(Editor& editor, const std::string& dockName, const std::shared_ptr<EditorWindow>& window)
        {
            try
            {
                window->OnClose();
            }
            catch (const std::exception& error)
            {
                LogError("%s: %s", window->name.c_str(), error.what());
            }
            // Found again: closing may have added docks.
            if (Dock* dock = editor.FindDock(dockName))
                dock->windows.erase(std::remove(dock->windows.begin(), dock->windows.end(), window),
                                    dock->windows.end());
        }

        bool SaveChordPressed()
        {
            const ImGuiIO& io = ImGui::GetIO();
            return io.KeyCtrl && !io.WantTextInput && ImGui::IsKeyPressed(GLFW_KEY_S, false);
        }

        void PlaceDock(const Dock& dock)
        {
            if (!dock.secondary)
            {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_FirstUseEver);
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, ImGuiCond_FirstUseEver);
            }
            else
            {
                ImGui::SetNextWindowSize(ImVec2(SecondaryDockWidth, SecondaryDockHeight), ImGuiCond_FirstUseEver);
            }
        }
    }

    void DrawDocks(Editor& editor)
    {
        const bool saveChord = SaveChordPressed();
        // By index, over copies: a window's drawing may add docks and windows.
        for (std::size_t d = 0; d < editor.docks.size(); ++d)
        {
            const std::string dockName = editor.docks[d].name;
            const std::vector<std::shared_ptr<EditorWindow>> windows = editor.docks[d].windows;
            // A secondary dock whose windows have all closed goes out of sight; "Main" stays.
            if (windows.empty() && editor.docks[d].secondary)
                continue;
            PlaceDock(editor.docks[d]);

            std::vector<std::shared_ptr<EditorWindow>> closed;
            if (ImGui::Begin(dockName.c_str()))
            {
                const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
                if (ImGui::BeginTabBar("##Windows", ImGuiTabBarFlags_AutoSelectNewTabs))
                {
                    for (const std::shared_ptr<EditorWindow>& window : windows)
                    {
                        const ImGuiTabItemFlags flags = window->saved ? 0 : ImGuiTabItemFlags_UnsavedDocument;
                        if (ImGui::BeginTabItem(window->name.c_str(), &window->open, flags))
                        {
                            DrawContents(*window);
                            if (focused && saveChord)
                                window->Save();
                            ImGui::EndTabItem();
                        }
                        if (!window->open)
                            closed.push_back(window);
                    }
                    ImGui::EndTabBar();
                }
            }
            ImGui::End();
            for (const std::shared_ptr<EditorWindow>& window : closed)
                Close(editor, dockName, window);
        }
    }
}
