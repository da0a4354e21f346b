#include "debug/ImGuiRecovery.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace ImGuiRecovery
{
    namespace
    {
        // ImGui names each scope it closes; the failure itself is the caller's to log.
        void Quiet(void*, const char*, ...) {}

        // Ends the current table when the current window holds it. Ids pushed inside the table are
        // dropped first: ending a table checks that its own id is back on top.
        bool EndTableOfCurrentWindow(const ImGuiTable* keep)
        {
            ImGuiContext& g = *GImGui;
            ImGuiTable* table = g.CurrentTable;
            if (table == nullptr || table == keep ||
                (table->OuterWindow != g.CurrentWindow && table->InnerWindow != g.CurrentWindow))
                return false;
            ImVector<ImGuiID>& ids = table->InnerWindow->IDStack;
            const ImGuiID own = table->ID + table->InstanceCurrent;
            while (ids.Size > 1 && ids.back() != own)
                ids.pop_back();
            ImGui::EndTable();
            return true;
        }

        // Ends the window on top of the stack with its own stacks restored. ImGui's per-window
        // recovery ends every open tab bar, also the one of an outer window that the child sits in
        // (1.86), so the current tab bar is set aside while it runs.
        void CloseTopWindow()
        {
            ImGuiContext& g = *GImGui;
            ImGuiWindow* window = g.CurrentWindow;
            while (g.CurrentWindow == window && EndTableOfCurrentWindow(nullptr))
            {
            }
            if (g.CurrentWindow != window)
                return; // the inner window of a scrolling table, ended with its table
            ImGuiTabBar* outer = g.CurrentTabBar;
            g.CurrentTabBar = nullptr;
            ImGui::ErrorCheckEndWindowRecover(Quiet);
            g.CurrentTabBar = outer;
            const bool popup = (window->Flags & ImGuiWindowFlags_Popup) != 0 && !g.BeginPopupStack.empty() &&
                               g.BeginPopupStack.back().Window == window;
            if (popup)
                ImGui::EndPopup();
            else if (window->Flags & ImGuiWindowFlags_ChildWindow)
                ImGui::EndChild();
            else
                ImGui::End();
        }
    }

    Point Save()
    {
        ImGuiContext& g = *GImGui;
        ImGuiWindow* window = g.CurrentWindow;
        Point point;
        point.windowDepth = g.CurrentWindowStack.Size;
        point.ids.assign(window->IDStack.begin(), window->IDStack.end());
        point.tabBars = g.CurrentTabBarStack.Size;
        point.treeDepth = window->DC.TreeDepth;
        point.table = g.CurrentTable;
        point.groups = g.GroupStack.Size;
        point.colours = g.ColorStack.Size;
        point.styleVars = g.StyleVarStack.Size;
        point.fonts = g.FontStack.Size;
        point.focusScopes = g.FocusScopeStack.Size;
        point.itemFlags = g.ItemFlagsStack.Size;
        point.disabled = g.DisabledStackSize;
        return point;
    }

    void RestoreTo(const Point& point)
    {
        ImGuiContext& g = *GImGui;
        for (;;)
        {
            while (EndTableOfCurrentWindow(point.table))
            {
            }
            if (g.CurrentWindowStack.Size <= point.windowDepth)
                break;
            CloseTopWindow();
        }

        ImGuiWindow* window = g.CurrentWindow;
        // Tab bars begun in child windows that are gone now end here too; their pops of the id
        // stack are undone below, where the stack is put back as it was.
        while (g.CurrentTabBarStack.Size > point.tabBars)
            ImGui::EndTabBar();
        while (window->DC.TreeDepth > point.treeDepth)
            ImGui::TreePop();
        while (g.GroupStack.Size > point.groups)
            ImGui::EndGroup();
        while (g.DisabledStackSize > point.disabled)
            ImGui::EndDisabled();
        while (g.ColorStack.Size > point.colours)
            ImGui::PopStyleColor();
        while (g.ItemFlagsStack.Size > point.itemFlags)
            ImGui::PopItemFlag();
        while (g.StyleVarStack.Size > point.styleVars)
            ImGui::PopStyleVar();
        while (g.FontStack.Size > point.fonts)
            ImGui::PopFont();
        while (g.FocusScopeStack.Size > point.focusScopes)
            ImGui::PopFocusScope();
        window->IDStack.resize(0);
        for (unsigned int id : point.ids)
            window->IDStack.push_back(id);
    }

    void RecoverFrame()
    {
        ImGuiContext& g = *GImGui;
        // ImGui's frame recovery would meet the same outer tab bar, so child windows and popups
        // are closed here first.
        while (g.CurrentWindowStack.Size > 1 && g.CurrentWindow != nullptr &&
               (g.CurrentWindow->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup)))
            CloseTopWindow();
        ImGui::ErrorCheckEndFrameRecover(Quiet);
    }
}
