/*
 * Keeps one list of drop handlers and walks it, oldest first, at each drop.
 */
#include "editor/EditorModule.h"

#include <utility>

namespace EDITOR
{
    namespace
    {
        std::vector<FileDropEntry>& Handlers()
        {
            // Built on first use, so static initialisers elsewhere can already add to it.
            static std::vector<FileDropEntry> handlers;
            return handlers;
        }
    }

    const std::vector<FileDropEntry>& FileDropHandlers()
    {
        return Handlers();
    }

    void AddFileDropHandler(const void* owner, FileDropHandler handler)
    {
        Handlers().push_back(FileDropEntry{owner, std::move(handler)});
    }

    // Each handler is called through a copy, since one that adds another may move the vector's
    // entries.
    void DispatchFileDrop(GLFWwindow* window, int count, const char** paths)
    {
        // By index: a handler may add another.
        for (std::size_t i = 0; i < Handlers().size(); ++i)
            if (const FileDropHandler handler = Handlers()[i].handler)
                handler(window, count, paths);
    }
}
