// The level editor's entity operations: every change of the scene or of the selection records one
// undoable action after it has been made.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <memory>

#include <imgui.h>

#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Transform.h"

namespace EDITOR
{
    namespace
    {
        // The highest number that any entity's name continues the prefix with (0 for none).
        long long HighestNumberAfter(const std::string& prefix, const std::vector<ECS::Archetype>& entities)
        {
            // A name counts when digits directly follow the prefix, and whatever comes after them
            // is ignored: for the prefix "Crate ", "Crate 12" gives 12 and "Crate 3b" gives 3.
            long long highest = 0;
            for (const ECS::Archetype& entity : entities)
            {
                const std::string& other = entity.name;
                // The size test comes first, so the index used by the digit test stays inside the
                // name. The digit test is needed because from_chars would also accept a minus
                // sign.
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
            // "Crate 2" leaves the prefix "Crate ", so with a "Crate 5" in the scene the copy
            // becomes "Crate 6". "Crate" has no digits to strip and becomes "Crate1", without a
            // space. A name of digits alone leaves an empty prefix, which any name starting with a
            // digit continues.
            std::size_t end = name.size();
            while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
                --end;
            const std::string prefix = name.substr(0, end);
            return prefix + std::to_string(HighestNumberAfter(prefix, entities) + 1);
        }
    }

    const void* EntityKey(const ECS::Archetype& entity)
    {
        // The identity number is only carried in pointer form to serve as an id; nothing should
        // read through it.
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entity.Identity()));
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
        // With no numbered name the sum is 0 + 1, which max raises to 2. Gaps are not filled:
        // beside "Crate", "Crate 2" and "Crate 5" the result is "Crate 6".
        return prefix + std::to_string(std::max(2LL, HighestNumberAfter(prefix, Entities()) + 1));
    }

    void LevelEditor::Record(Action action)
    {
        action.window = this;
        RecordAction(std::move(action));
    }

    std::function<void()> LevelEditor::Guard(std::function<void()> action)
    {
        // The token must be held weakly. A shared_ptr here would stay alive as long as the undo
        // history keeps the action, and the window pointer captured inside the action could then
        // be used after the window is gone.
        return [token = std::weak_ptr<bool>(alive), action = std::move(action)]
        {
            if (!token.expired())
                action();
        };
    }

    std::function<void()> LevelEditor::GuardEdit(std::function<void()> action)
    {
        // MarkDirty runs inside the guarded closure because it, too, needs the window to exist.
        return Guard([this, action = std::move(action)] {
            action();
            MarkDirty();
        });
    }

    std::uint64_t LevelEditor::AddEntity(const ECS::Archetype& archetype)
    {
        const std::vector<std::uint64_t> before = selection;
        Entities().push_back(archetype);
        const std::uint64_t index = Entities().size() - 1;
        // Copied from the list rather than from the parameter: push_back may reallocate, which
        // would leave a reference to one of the list's own elements dangling.
        auto stored = std::make_shared<ECS::Archetype>(Entities().back());
        // The redo closure shares this copy, so DuplicateEntity can still change what a redo
        // brings back after the action has been recorded.
        lastAdded = stored;

        MarkDirty();
        // Entities linked to it since lose the link when it is undone, and get it back at redo.
        auto children = std::make_shared<std::vector<ECS::ScenePreset::ChildLink>>();
        // Undo fills the shared children list and redo reads it. It is empty until the first undo.
        Record({"Add Entity", GuardEdit([this, stored, children] {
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
        // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
        if (index < 0 || static_cast<std::size_t>(index) >= Entities().size())
        {
            LogWarning("No entity %d to delete in %s", index, name.c_str());
            return;
        }
        const auto position = static_cast<std::size_t>(index);
        // Taken before RemoveEntity, while the position still refers to this entity.
        auto stored = std::make_shared<ECS::Archetype>(Entities()[position]);
        // Its children stay where they stand; undoing the deletion makes them its children again.
        auto children = std::make_shared<std::vector<ECS::ScenePreset::ChildLink>>(view.scene.RemoveEntity(position));
        RemoveFromSelection(position);
        MarkDirty();

        // Redo refreshes the stored entity and links, so the next undo restores what was there
        // just before the removal.
        Record({"Delete Entity", GuardEdit([this, position, stored, children] {
                          if (position >= Entities().size())
                              return;
                          *stored = Entities()[position];
                          *children = view.scene.RemoveEntity(position);
                      }),
                      GuardEdit([this, position, stored, children] {
                          // Unlike the redo test, a position equal to the size is accepted: that
                          // is where the scene's last entity goes back in.
                          if (position > Entities().size())
                              return;
                          view.scene.InsertEntity(position, *stored, *children);
                      })});
    }

    void LevelEditor::AddToSelection(std::uint64_t index)
    {
        // Duplicates are not looked for here; SelectionTool makes sure the entity is not selected
        // yet. The action uses Guard rather than GuardEdit because a change of selection does not
        // make the scene unsaved.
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
        // The whole previous selection is copied before it is overwritten, so undo can restore
        // several entries in their order.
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
            // A copy rather than a reference, because AddEntity grows the list and may move its
            // elements.
            const ECS::Archetype original = Entities()[index];
            const std::uint64_t copy = AddEntity(original);
            copies.push_back(copy);
            // Taken after AddEntity, so it refers to the list's present storage. It lasts only
            // until the next addition.
            ECS::Archetype& added = Entities()[copy];
            if (added.name.empty())
                continue;
            // The list already holds the copies made earlier in this loop, so duplicating "Crate
            // 1" and "Crate 2" together gives "Crate 3" and "Crate 4".
            added.name = DuplicateName(added.name, Entities());
            // Redoing the addition brings the copy back under its new name.
            if (lastAdded)
                *lastAdded = added;
        }
        // Set only after the loop: each AddEntity call saved the selection as it found it, so
        // undoing an addition selects the originals again.
        selection = copies;
        // CloseCurrentPopup needs an ImGui context; the test lets the operation run without one.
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
        // With nothing to average this returns (0, 0), which is also a possible centre, so
        // SelectionTool asks SelectionHasTransform first.
        return count == 0 ? sum : sum / static_cast<float>(count);
    }

    bool LevelEditor::SelectionHasTransform() const
    {
        // Uses the same tests as SelectionCentre, so true means that at least one entity counts
        // towards the mean.
        for (std::uint64_t index : selection)
            if (index < Entities().size() && LevelMapping::OwnTransform(Entities()[index]) != nullptr)
                return true;
        return false;
    }
}
