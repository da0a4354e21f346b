/*
 * Brackets a file write with two passes over the open windows. The first gathers those whose last
 * read matches the disk; the second, reached only when the write reports success, has them adopt
 * the result. A throw or a false return skips the second pass.
 */
#include "editor/ShownFileWrite.h"

#include <memory>
#include <system_error>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorWindow.h"
#include "engine/platform/FileStamp.h"

namespace EDITOR
{
    bool WriteShownFile(const std::filesystem::path& file, const std::function<bool()>& write,
                        const EditorWindow* writer)
    {
        // Looked at once, before the write: a file that is not there now is what no window read.
        std::vector<std::shared_ptr<EditorWindow>> asRead;
        const Platform::FileState before = Platform::StateOf(file, Platform::FileKind::Document);
        if (Editor* editor = Editor::Active(); editor != nullptr && before.stamp)
            for (const Dock& dock : editor->docks)
                for (const auto& window : dock.windows)
                {
                    const auto& read = window->FileAsRead();
                    if (window.get() == writer || !read || Platform::HoldsOtherThan(before, *read))
                        continue;
                    // With an error code, a comparison that fails counts as a different file
                    // instead of throwing before the write.
                    std::error_code ec;
                    if (const auto shown = window->DocumentFile();
                        shown && std::filesystem::equivalent(*shown, file, ec))
                        asRead.push_back(window);
                }
        if (!write())
            return false;
        // The shared pointers keep these windows alive even if the write callback closed one.
        for (const auto& window : asRead)
            window->TakeEditorsWrite();
        return true;
    }
} // namespace EDITOR
