#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Reflection
{
    struct TypeInfo;
    struct Property;
}

// The reflection-driven property inspector shared by the debug tabs and the editor windows: it
// draws ImGui widgets for any reflected object inside the caller's window and writes edits
// straight into the object. Main thread, inside an ImGui frame.
namespace EDITOR
{
    // Replaces the drawing of every value of one type (or of the fields of one name of that type);
    // called with the value's address and the caller's saved flag.
    struct CustomDrawer
    {
        CustomDrawer() = default;
        CustomDrawer(std::uint64_t type, std::function<void(void* value, bool* saved)> drawing, std::string field = {})
            : typeId(type), draw(std::move(drawing)), property(std::move(field))
        {
        }

        std::uint64_t typeId = 0;
        std::function<void(void* value, bool* saved)> draw;
        // When not empty, only the fields of that name are drawn this way.
        std::string property;
    };
    using CustomDrawers = std::vector<CustomDrawer>;

    // Every property of `object` (a value of `type`) grouped by its reflection group, groups in
    // name order, plus the type's special forms (layer masks, vectors, enumerations, scripts). An
    // entity id (a Transform's parent) is shown, never typed: "None" for the invalid id, else the
    // entity's index and name in the active world; a window that can pick one passes a drawer.
    // Edits set *saved to false; the inspector never sets it to true. A typed field (a number, a
    // text, an asset's name) follows FieldEdit's rule: it marks the document when its edit ends
    // (Enter, Tab, a click elsewhere, Ctrl+S) with another value than the field held when it was
    // taken; left with Escape, it changes nothing. Plain values registered under one name (one key
    // in the file) show as one field, whose edit sets all of them. The widgets are keyed by what they
    // edit: the object's address, a property's registration, an element's own key (below).
    void DrawReflectedProperties(const Reflection::TypeInfo& type, void* object, bool* saved,
                                 const CustomDrawers& drawers);

    // One field: `field` is the object's address plus the property's offset.
    void DrawProperty(const Reflection::Property& property, void* field, bool* saved, const CustomDrawers& drawers);

    // A drag field over 1 to 4 floats (speed 1, no limits, "%.3f") that holds only finite numbers: a
    // value typed past the float range puts the field back to what it held when it was taken, with
    // one warning naming the field `name`. The values change as the field is typed or dragged; true
    // once, when the edit ends (FieldEdit) holding other values than when it was taken.
    bool DragFiniteFloats(const char* label, float* values, int count, const std::string& name);

    // The keys under which the elements of a list of plain values (at `list`, holding `count`) are
    // drawn, one per element: the inspector's own X and Add keep each element's key; a list whose
    // length changed elsewhere gets new keys throughout. Elements that are pointers are keyed by the
    // object they point to instead.
    std::vector<std::uint64_t>& SequenceElementKeys(const void* list, std::size_t count);
    std::uint64_t NewSequenceElementKey();

    // Keeps, in order, the asset paths whose database type is the pointee of `pointerType`.
    void FilterAssetsByType(std::vector<std::string>& paths, const Reflection::TypeInfo& pointerType);
}
