#include "editor/ChildRegion.h"

#include <exception>

#include <imgui.h>
#include <imgui_internal.h>

#include "debug/ImGuiExtensions.h"
#include "engine/LogSystem.h"

namespace EDITOR
{
    void DrawChildRegion(const char* id, float width, float height, bool border, int flags,
                         const std::function<void()>& contents)
    {
        if (ImGui::BeginChild(id, ImVec2(width, height), border, flags))
        {
            ImGuiWindow* region = ImGui::GetCurrentWindow();
            try
            {
                contents();
            }
            catch (const std::exception& error)
            {
                LogError("%s", error.what());
                ImGuiExtensions::RecoverWindowStack(region);
            }
        }
        ImGui::EndChild();
    }
}
