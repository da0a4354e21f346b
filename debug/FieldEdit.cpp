#include "debug/FieldEdit.h"

#include <cstring>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

namespace
{
    // One field has the keyboard at a time; the one it took it from may still wait to be told that
    // its edit ended, until it is drawn again (or its owner asks).
    struct HeldFieldEdit
    {
        unsigned int key = 0;
        std::string taken;
        std::string last;
        // ImGui's active id the last time the field (or one of its parts) was seen active.
        ImGuiID activeId = 0;
        const void* owner = nullptr;
        ImGuiID window = 0;
        const void* holder = nullptr;
    };

    HeldFieldEdit& FieldEditUnderWay()
    {
        static HeldFieldEdit held;
        return held;
    }

    HeldFieldEdit& FieldEditEnding()
    {
        static HeldFieldEdit held;
        return held;
    }

    std::uint64_t& FieldEditsEndedWithAChange()
    {
        static std::uint64_t count = 0;
        return count;
    }

    // Passes an edit's result on, counting the ends with a change.
    bool CountedEnd(bool changed)
    {
        if (changed)
            ++FieldEditsEndedWithAChange();
        return changed;
    }

    // The field whose refusal was told during its edit.
    unsigned int& FieldEditToldFor()
    {
        static unsigned int key = 0;
        return key;
    }

    struct FieldEditScopeState
    {
        const void* owner = nullptr;
        ImGuiID window = 0;
        int depth = 0;
    };

    FieldEditScopeState& FieldEditScopeNow()
    {
        static FieldEditScopeState scope;
        return scope;
    }

    const void*& FieldEditHolderNow()
    {
        static const void* holder = nullptr;
        return holder;
    }

    HeldFieldEdit* HeldFieldEditOf(unsigned int key)
    {
        if (key == 0)
            return nullptr;
        if (FieldEditUnderWay().key == key)
            return &FieldEditUnderWay();
        if (FieldEditEnding().key == key)
            return &FieldEditEnding();
        return nullptr;
    }

    void ForgetFieldEdit(HeldFieldEdit& held)
    {
        if (FieldEditToldFor() == held.key)
            FieldEditToldFor() = 0;
        held = HeldFieldEdit{};
    }
} // namespace

namespace EDITOR
{
    FieldEdit::FieldEdit(unsigned int fieldKey, void* value, std::size_t length, Parts fieldParts)
        : key(fieldKey), parts(fieldParts), bytes(value), size(length)
    {
        // What was typed so far goes back into a storage that its owner rebuilt since the last frame.
        if (const HeldFieldEdit* held = HeldFieldEditOf(key); held != nullptr && Read() != held->last)
            Write(held->last);
        before = Read();
    }

    FieldEdit::FieldEdit(unsigned int fieldKey, std::string& value, Parts fieldParts)
        : key(fieldKey), parts(fieldParts), text(&value)
    {
        if (const HeldFieldEdit* held = HeldFieldEditOf(key); held != nullptr && Read() != held->last)
            Write(held->last);
        before = Read();
    }

    std::string FieldEdit::Read() const
    {
        if (text != nullptr)
            return *text;
        return std::string(static_cast<const char*>(bytes), size);
    }

    void FieldEdit::Write(const std::string& value)
    {
        if (text != nullptr)
            *text = value;
        else if (value.size() == size)
            std::memcpy(bytes, value.data(), size);
    }

    bool FieldEdit::End(bool active)
    {
        HeldFieldEdit& underWay = FieldEditUnderWay();
        const std::string now = Read();
        if (active)
        {
            if (underWay.key != key)
            {
                // Taken now: the field that had the keyboard hears of its end when it is drawn again.
                if (underWay.key != 0)
                    FieldEditEnding() = underWay;
                underWay = HeldFieldEdit{key,
                                         before,
                                         now,
                                         ImGui::GetActiveID(),
                                         FieldEditScopeNow().owner,
                                         FieldEditScopeNow().window,
                                         FieldEditHolderNow()};
                if (FieldEditToldFor() != key)
                    FieldEditToldFor() = 0;
                return false;
            }
            // Each part of a field of several (a vector's X, Y) is a value of its own: its edit ends
            // when it hands the keyboard to another part, or when Tab is pressed in it (Tab in a
            // window's only field keeps the keyboard there, and still ends the edit).
            const bool partEnded =
                parts == Parts::Apart && (underWay.activeId != ImGui::GetActiveID() ||
                                          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false));
            underWay.last = now;
            underWay.activeId = ImGui::GetActiveID();
            if (!partEnded)
                return false;
            const bool changed = now != underWay.taken;
            underWay.taken = now;
            return CountedEnd(changed);
        }
        HeldFieldEdit* held = HeldFieldEditOf(key);
        if (held == nullptr)
            return false;
        // Escape ends the edit in the frame it is pressed; any other ending keeps what was typed.
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        const std::string value = escape ? held->taken : now;
        if (value != now)
            Write(value);
        const bool changed = value != held->taken;
        ForgetFieldEdit(*held);
        return CountedEnd(changed);
    }

    const std::string& FieldEdit::Taken() const
    {
        const HeldFieldEdit& underWay = FieldEditUnderWay();
        return underWay.key == key ? underWay.taken : before;
    }

    bool FieldEdit::FirstTelling()
    {
        if (FieldEditToldFor() == key)
            return false;
        FieldEditToldFor() = key;
        return true;
    }

    FieldEdit::Scope::Scope(const void* owner)
    {
        FieldEditScopeState& scope = FieldEditScopeNow();
        if (scope.depth++ > 0)
            return;
        const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
        scope.owner = owner;
        scope.window = window != nullptr ? window->ID : 0;
    }

    FieldEdit::Scope::~Scope()
    {
        FieldEditScopeState& scope = FieldEditScopeNow();
        if (--scope.depth == 0)
            scope = FieldEditScopeState{};
    }

    bool FieldEdit::EndedUnseen(const void* owner)
    {
        const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
        const ImGuiID windowId = window != nullptr ? window->ID : 0;
        bool changed = false;
        for (HeldFieldEdit* held : {&FieldEditUnderWay(), &FieldEditEnding()})
        {
            if (held->key == 0 || held->owner != owner || held->window != windowId ||
                ImGui::GetActiveID() == held->activeId)
                continue;
            changed = changed || held->last != held->taken;
            ForgetFieldEdit(*held);
        }
        return CountedEnd(changed);
    }

    FieldEdit::Holder::Holder(const void* holder) : outer(std::exchange(FieldEditHolderNow(), holder)) {}

    FieldEdit::Holder::~Holder()
    {
        FieldEditHolderNow() = outer;
    }

    bool FieldEdit::Pending(const void* holder)
    {
        for (const HeldFieldEdit* held : {&FieldEditUnderWay(), &FieldEditEnding()})
            if (held->key != 0 && held->holder == holder && held->last != held->taken)
                return true;
        return false;
    }

    void FieldEdit::Drop(const void* holder)
    {
        for (HeldFieldEdit* held : {&FieldEditUnderWay(), &FieldEditEnding()})
            if (held->key != 0 && held->holder == holder)
                ForgetFieldEdit(*held);
    }

    std::uint64_t FieldEdit::EndedWithAChange()
    {
        return FieldEditsEndedWithAChange();
    }
} // namespace EDITOR
