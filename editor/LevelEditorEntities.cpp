// The level editor's entity operations: every change of the scene or of the selection records one
// undoable action after it has been made.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/ecs/Transform.h"

namespace EDITOR
{
    namespace
    {
        // The temporary copy of an entity, read from its file (the copy loaded earlier, if any, is
        // dropped first: the file may have been written again since). Null when it does not load.
        const ECS::Archetype* FetchTemporary(const std::string& path)
        {
            AssetManager& assets = AssetManager::Get();
            assets.UnloadAsset(path);
            return static_cast<const ECS::Archetype*>(assets.GetAsset(path));
        }

        void WriteTemporary(const std::string& path, ECS::Archetype& entity)
        {
            if (const auto folder = Platform::ContentPath(".\\EditorAssets\\Temp"))
            {
                std::error_code ignored;
                std::filesystem::create_directories(*folder, ignored);
            }
            // A failed write is logged by the asset manager; the edit itself goes on.
            AssetManager::Get().SaveAsset("Archetype", path, &entity);
        }

        // The scene path's last component: a path's separators must not make folders (or leave
        // the temporary folder) inside a temporary file's name.
        std::string FileNamePart(const std::string& name)
        {
            const std::size_t slash = name.find_last_of("\\/");
            std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
            return part == ".." || part == "." ? std::string() : part;
        }

        // The highest number that any entity's name continues the prefix with (0 for none).
        long long HighestNumberAfter(const std::string& prefix, const std::vector<ECS::Archetype>& entities)
        {
            long long highest = 0;
            for (const ECS::Archetype& entity : entities)
            {
                const std::string& other = entity.name;
                if (other.size() <= prefix.size() || other.compare(0, prefix.size(), prefix) != 0 ||
                    !std::isdigit(static_cast<unsigned char>(other[prefix.size()])))
                    continue;
                long long number = 0;
                const char* first = other.data() + prefix.size();
                // A number too long for the integer is skipped.
                if (std::from_chars(first, other.data() + other.size(), number).ec == std::errc() &&
                    number < 2147483647LL)
                    highest = std::max(highest, number);
            }
            return highest;
        }

        // The duplicate's name: the name without its trailing digits, followed by one more than the
        // highest number that any entity's name continues that prefix with.
        std::string DuplicateName(const std::string& name, const std::vector<ECS::Archetype>& entities)
        {
            std::size_t end = name.size();
            while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
                --end;
            const std::string prefix = name.substr(0, end);
            return prefix + std::to_string(HighestNumberAfter(prefix, entities) + 1);
        }
    }

    std::string LevelEditor::UniqueEntityName(const std::string& name) const
    {
        const auto taken = [this](const std::string& candidate)
        {
            return std::any_of(Entities().begin(), Entities().end(),
                               [&candidate](const ECS::Archetype& entity) { return entity.name == candidate; });
        };
        if (name.empty() || !taken(name))
            return name;
        // The first of the name is the unnumbered one: the next is "name 2".
        const std::string prefix = name + " ";
        return prefix + std::to_string(std::max(2LL, HighestNumberAfter(prefix, Entities()) + 1));
    }

    void LevelEditor::Record(Action action)
    {
        action.window = this;
        RecordAction(std::move(action));
    }

    std::function<void()> LevelEditor::Guard(std::function<void()> action)
    {
        return [token = std::weak_ptr<bool>(alive), action = std::move(action)]
        {
            if (!token.expired())
                action();
        };
    }

    std::function<void()> LevelEditor::GuardEdit(std::function<void()> action)
    {
        return Guard([this, action = std::move(action)] {
            action();
            MarkDirty();
        });
    }

    std::string LevelEditor::NextAddPath()
    {
        return std::string(TempFolder) + std::to_string(addCounter++) + "Add" + FileNamePart(name);
    }

    std::string LevelEditor::NextDeletePath()
    {
        const AssetDatabase& database = AssetDatabase::Get();
        // The editor may be named by a short name or by a key: the entry is found either way.
        const std::string key = database.CountMatches(name) == 1 ? database.ResolveShorthand(name) : name;
        std::string shorthand = database.GetShorthand(key);
        // A scene not in the database yet (never saved) has no short name: its file name stands in,
        // so that the temporary file keeps an extension the asset manager can load.
        if (shorthand.empty())
            shorthand = name;
        return std::string(TempFolder) + std::to_string(deleteCounter++) + FileNamePart(shorthand);
    }

    std::uint64_t LevelEditor::AddEntity(const ECS::Archetype& archetype)
    {
        const std::vector<std::uint64_t> before = selection;
        Entities().push_back(archetype);
        const std::uint64_t index = Entities().size() - 1;
        const std::string path = NextAddPath();
        WriteTemporary(path, Entities().back());
        lastAddPath = path;

        MarkDirty();
        // Entities linked to it since lose the link when it is undone, and get it back at redo.
        auto children = std::make_shared<std::vector<ECS::ScenePreset::ChildLink>>();
        Record({"Add Entity", GuardEdit([this, path, children] {
                          const ECS::Archetype* stored = FetchTemporary(path);
                          if (stored == nullptr)
                              return;
                          view.scene.InsertEntity(Entities().size(), *stored, *children);
                          selection = {Entities().size() - 1};
                      }),
                      GuardEdit([this, index, before, children] {
                          if (index < Entities().size())
                              *children = view.scene.RemoveEntity(index);
                          selection = before;
                      })});
        return index;
    }

    void LevelEditor::DeleteEntity(int index)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= Entities().size())
        {
            LogWarning("No entity %d to delete in %s", index, name.c_str());
            return;
        }
        const auto position = static_cast<std::size_t>(index);
        const std::string path = NextDeletePath();
        WriteTemporary(path, Entities()[position]);
        // Its children stay where they stand; undoing the deletion makes them its children again.
        auto children = std::make_shared<std::vector<ECS::ScenePreset::ChildLink>>(view.scene.RemoveEntity(position));
        RemoveFromSelection(position);
        MarkDirty();

        Record({"Delete Entity", GuardEdit([this, position, path, children] {
                          if (position >= Entities().size())
                              return;
                          WriteTemporary(path, Entities()[position]);
                          *children = view.scene.RemoveEntity(position);
                      }),
                      GuardEdit([this, position, path, children] {
                          const ECS::Archetype* stored = FetchTemporary(path);
                          if (stored == nullptr || position > Entities().size())
                              return;
                          view.scene.InsertEntity(position, *stored, *children);
                          AssetManager::Get().UnloadAsset(path);
                          AssetDatabase::Get().RemoveFile(AssetDatabase::Get().ResolveShorthand(path));
                      })});
    }

    void LevelEditor::AddToSelection(std::uint64_t index)
    {
        selection.push_back(index);
        Record({"Add To Selection", Guard([this, index] {
                          if (index < Entities().size())
                              selection.push_back(index);
                      }),
                      Guard([this] {
                          if (!selection.empty())
                              selection.pop_back();
                      })});
    }

    void LevelEditor::SelectSingle(std::uint64_t index)
    {
        const std::vector<std::uint64_t> before = selection;
        selection = {index};
        Record({"Set Selection", Guard([this, index] { selection = {index}; }),
                      Guard([this, before] { selection = before; })});
    }

    void LevelEditor::EmptySelection()
    {
        const std::vector<std::uint64_t> before = selection;
        selection.clear();
        Record({"Set Selection", Guard([this] { selection.clear(); }),
                      Guard([this, before] { selection = before; })});
    }

    void LevelEditor::DuplicateEntity()
    {
        std::vector<std::uint64_t> copies;
        const std::vector<std::uint64_t> selected = selection;
        for (std::uint64_t index : selected)
        {
            if (index >= Entities().size())
                continue;
            const ECS::Archetype original = Entities()[index];
            const std::uint64_t copy = AddEntity(original);
            copies.push_back(copy);
            ECS::Archetype& added = Entities()[copy];
            if (added.name.empty())
                continue;
            added.name = DuplicateName(added.name, Entities());
            // Redoing the addition brings the copy back under its new name.
            WriteTemporary(lastAddPath, added);
        }
        selection = copies;
        if (ImGui::GetCurrentContext() != nullptr)
            ImGui::CloseCurrentPopup();
        MarkDirty();
    }

    void LevelEditor::RemoveFromSelection(std::uint64_t index)
    {
        selection.erase(std::remove(selection.begin(), selection.end(), index), selection.end());
    }

    glm::vec2 LevelEditor::SelectionCentre() const
    {
        glm::vec2 sum(0.0f);
        int count = 0;
        for (std::uint64_t index : selection)
        {
            if (index >= Entities().size())
                continue;
            if (const ECS::Transform* transform = LevelMapping::OwnTransform(Entities()[index]))
            {
                sum += glm::vec2(transform->globalPosition); // where the scene draws it
                ++count;
            }
        }
        return count == 0 ? sum : sum / static_cast<float>(count);
    }

    bool LevelEditor::SelectionHasTransform() const
    {
        for (std::uint64_t index : selection)
            if (index < Entities().size() && LevelMapping::OwnTransform(Entities()[index]) != nullptr)
                return true;
        return false;
    }
}
