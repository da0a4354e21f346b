#pragma once
#include <functional>

namespace EDITOR
{
    // A child region of the current window whose contents are drawn only while it is visible. A
    // standard exception thrown by the contents is logged, whatever they left open is closed, and
    // the region ends in every case, so one failing window never unbalances the frame.
    // `flags` are ImGuiWindowFlags; a size of 0 fills the available space on that axis.
    void DrawChildRegion(const char* id, float width, float height, bool border, int flags,
                         const std::function<void()>& contents);
}
