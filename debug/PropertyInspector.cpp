#include "debug/PropertyInspector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ai/NavMesh.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "debug/FieldEdit.h"
#include "debug/ImGuiExtensions.h"
#include "debug/ScriptInspector.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Component.h"
#include "engine/ecs/EntityID.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/reflection/Database.h"
#include "physics/Shape.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptData.h"

namespace
{
    using Reflection::Database;
    using Reflection::TypeInfo;
    using Reflection::Hashing::TypeHash;

    constexpr float AssetPopupHeight = 400.0f;
    constexpr std::uint32_t LeafKinds = Reflection::Bool | Reflection::String | Reflection::Arithmetic;

    bool StartsWith(const std::string& text, const char* prefix)
    {
        return text.rfind(prefix, 0) == 0;
    }

    // An entity id names an entity, never a number to type: changed by hand it would skip what a
    // link keeps on both sides (a parent's children), and its bits mean nothing to the user.
    // "None" for the invalid id, the entity's index and name in the active world, else the number.
    std::string InspectorEntityLabel(EntityID id)
    {
        if (!id.IsValid())
            return "None";
        EntityManager& world = EntityManager::Active();
        if (!world.IsLive(id))
            return "Entity " + std::to_string(id.Id) + " (not in this world)";
        const auto* named = EntityGetComponent<ECS::NameComponent>(world, id);
        return std::to_string(id.Index()) + ": " + (named == nullptr || named->name.empty() ? "No_Name" : named->name);
    }

    void DrawTexturePreview(const Texture* texture)
    {
        const auto name = static_cast<std::uintptr_t>(texture->tex);
        ImGui::Image(reinterpret_cast<ImTextureID>(name), ImVec2(64.0f, 64.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                     ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }

    // The drawer of the type; of a named field, one made for that name comes first.
    const EDITOR::CustomDrawer* FindDrawer(const EDITOR::CustomDrawers& drawers, std::uint64_t typeId,
                                           const std::string* property = nullptr)
    {
        for (const EDITOR::CustomDrawer& drawer : drawers)
            if (drawer.typeId == typeId && drawer.draw && property != nullptr && drawer.property == *property)
                return &drawer;
        for (const EDITOR::CustomDrawer& drawer : drawers)
            if (drawer.typeId == typeId && drawer.draw && drawer.property.empty())
                return &drawer;
        return nullptr;
    }

    // One checkbox per collider layer but NoCheck; each toggle logs the new mask.
    void DrawLayerMask(ECS::LayerMask& mask)
    {
        const auto& layers = Database::GetType<ECS::ColliderLayer>().enumValues;
        for (std::size_t i = 1; i < layers.size(); ++i)
        {
            const std::int32_t value = layers[i].value;
            bool ticked = (mask.layersToCheck & value) == value;
            if (!ImGui::Checkbox(layers[i].name.c_str(), &ticked))
                continue;
            if (ticked)
                mask.layersToCheck += value;
            else if (mask.layersToCheck >= value)
                mask.layersToCheck -= value;
            LogMessage("%d", mask.layersToCheck);
        }
    }

    // A number field refuses what is not a finite number of its type: "1e40" typed into a float field
    // (or "1e400" into a double one) reads as an infinity. The field applies what is typed as each
    // key comes ("1e4" is 10000 on the way to "1e40"), so a refused entry takes the field back to the
    // value it held when the user took it, and says so once for that edit. Like every typed field it
    // marks its document only when its edit ends holding another value (FieldEdit): left with Escape
    // or typed back to where it was, it changes nothing.

    // How many inspector calls are under way (a call draws nested records through further calls).
    int& InspectorDepth()
    {
        static int depth = 0;
        return depth;
    }

    // The name of the property whose value is being drawn, for the fields' messages.
    const std::string*& DrawnProperty()
    {
        static const std::string* name = nullptr;
        return name;
    }

    void TellRefused(EDITOR::FieldEdit& edit)
    {
        if (!edit.FirstTelling())
            return;
        const std::string* name = DrawnProperty();
        LogWarning("%s: the number typed is not a finite number the field can hold (at most %g either way); the "
                   "field keeps the value it had",
                   name != nullptr ? name->c_str() : "A number field", static_cast<double>(FLT_MAX));
    }

    // The floats of a drag field over `count` of them, put back to what they held when the field was
    // taken when one of them is not finite.
    void RefuseNonFiniteFloats(EDITOR::FieldEdit& edit, float* values, int count)
    {
        if (std::all_of(values, values + count, [](float v) { return std::isfinite(v); }))
            return;
        const std::string& taken = edit.Taken();
        if (taken.size() == sizeof(float) * static_cast<std::size_t>(count))
            std::memcpy(values, taken.data(), taken.size());
        TellRefused(edit);
    }

    // Returns true when the type is one of the three float vectors (drawn, whether edited or not).
    bool DrawMathVector(const TypeInfo& type, void* object, bool* saved)
    {
        int components = 0;
        if (type.id == TypeHash<glm::vec2>())
            components = 2;
        else if (type.id == TypeHash<glm::vec3>())
            components = 3;
        else if (type.id == TypeHash<glm::vec4>())
            components = 4;
        if (components == 0)
            return false;
        auto* values = static_cast<float*>(object);
        EDITOR::FieldEdit edit(ImGui::GetID("##VecName"), values, sizeof(float) * static_cast<std::size_t>(components));
        if (ImGui::DragScalarN("##VecName", ImGuiDataType_Float, object, components, 1.0f, nullptr, nullptr, "%.3f"))
            RefuseNonFiniteFloats(edit, values, components);
        if (edit.End(ImGui::IsItemActive()))
            *saved = false;
        return true;
    }

    void DrawEnum(const TypeInfo& type, void* object, bool* saved)
    {
        auto* value = static_cast<std::int32_t*>(object);
        const char* preview = "Invalid";
        for (const Reflection::EnumValue& entry : type.enumValues)
            if (entry.value == *value)
            {
                preview = entry.name.c_str();
                break;
            }
        ImGui::PushID(object);
        if (ImGui::BeginCombo("##EnumCombo", preview))
        {
            for (const Reflection::EnumValue& entry : type.enumValues)
                if (ImGui::Selectable(entry.name.c_str(), false))
                {
                    *value = entry.value;
                    *saved = false;
                }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }

    ImGuiDataType IntegerDataType(const TypeInfo& type)
    {
        const bool isUnsigned = (type.kind & Reflection::Unsigned) != 0;
        switch (type.size)
        {
        case 1:
            return isUnsigned ? ImGuiDataType_U8 : ImGuiDataType_S8;
        case 2:
            return isUnsigned ? ImGuiDataType_U16 : ImGuiDataType_S16;
        case 8:
            return isUnsigned ? ImGuiDataType_U64 : ImGuiDataType_S64;
        default:
            return isUnsigned ? ImGuiDataType_U32 : ImGuiDataType_S32;
        }
    }

    // Each element of a list drawn by the inspector is keyed by what it is, never by its place: a
    // pointer element by the object it points to (and how many times that object came before it),
    // a value element by a key of its own, which follows it when the inspector's own X or Add change
    // the list. A list whose length changed elsewhere gets new keys throughout: no field, open node or
    // edit under way passes to another element.
    void DrawSequence(const TypeInfo& type, void* field, bool* saved, const EDITOR::CustomDrawers& drawers)
    {
        if (!type.elementProperty || !type.elementCount || !type.elementAt)
            return;
        const Reflection::Property element = type.elementProperty();
        const std::uint64_t count = type.elementCount(field);
        std::vector<std::uint64_t> keys;
        if (element.isPointer)
        {
            std::map<const void*, std::uint64_t> seen;
            for (std::uint64_t i = 0; i < count; ++i)
                keys.push_back(seen[*static_cast<void**>(type.elementAt(field, i))]++);
        }
        else
            keys = EDITOR::SequenceElementKeys(field, count);
        if (ImGui::Button("Add") && type.appendDefault)
        {
            type.appendDefault(field);
            if (!element.isPointer)
                EDITOR::SequenceElementKeys(field, count).push_back(EDITOR::NewSequenceElementKey());
            *saved = false;
        }
        for (std::uint64_t i = 0; i < count; ++i)
        {
            void* address = type.elementAt(field, i);
            if (element.isPointer)
                ImGui::PushID(*static_cast<void**>(address));
            ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(keys[i])));
            ImGui::Dummy(ImVec2(0.0f, 0.0f));
            if (ImGui::Button("X"))
            {
                // The rest of the list is drawn from the next frame on.
                type.erase(field, i);
                if (!element.isPointer)
                {
                    std::vector<std::uint64_t>& held = EDITOR::SequenceElementKeys(field, count);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
                }
                ImGui::PopID();
                if (element.isPointer)
                    ImGui::PopID();
                *saved = false;
                return;
            }
            ImGui::SameLine();
            if (ImGui::TreeNode("##Element", "%llu", static_cast<unsigned long long>(i)))
            {
                EDITOR::DrawProperty(element, address, saved, drawers);
                ImGui::TreePop();
            }
            ImGui::PopID();
            if (element.isPointer)
                ImGui::PopID();
        }
    }

    void DrawValue(const TypeInfo& type, void* field, bool* saved, const EDITOR::CustomDrawers& drawers)
    {
        if (type.kind & Reflection::Sequence)
            DrawSequence(type, field, saved, drawers);
        else if ((type.kind & LeafKinds) == 0)
            EDITOR::DrawReflectedProperties(type, field, saved, drawers);
        else if (type.kind & Reflection::String)
        {
            std::string& text = *static_cast<std::string*>(field);
            EDITOR::FieldEdit edit(ImGui::GetID("##VarInput"), text);
            ImGui::InputText("##VarInput", &text);
            if (edit.End(ImGui::IsItemActive()))
                *saved = false;
        }
        else if (type.kind & Reflection::Integral)
        {
            // A 64-bit value shown through "%d" would show its low half only.
            const char* format = type.size < 8 ? "%d" : (type.kind & Reflection::Unsigned) != 0 ? "%llu" : "%lld";
            EDITOR::FieldEdit edit(ImGui::GetID("##VarInput"), field, type.size);
            ImGui::DragScalar("##VarInput", IntegerDataType(type), field, 1.0f, nullptr, nullptr, format);
            if (edit.End(ImGui::IsItemActive()))
                *saved = false;
        }
        else if (type.kind & Reflection::FloatingPoint)
        {
            const bool wide = type.size == 8;
            EDITOR::FieldEdit edit(ImGui::GetID("##VarInput"), field, wide ? sizeof(double) : sizeof(float));
            const bool edited = ImGui::DragScalar("##VarInput", wide ? ImGuiDataType_Double : ImGuiDataType_Float,
                                                  field, 1.0f, nullptr, nullptr, "%.3f");
            const bool finite =
                wide ? std::isfinite(*static_cast<double*>(field)) : std::isfinite(*static_cast<float*>(field));
            if (edited && !finite)
            {
                std::memcpy(field, edit.Taken().data(), std::min(edit.Taken().size(), std::size_t(type.size)));
                TellRefused(edit);
            }
            if (edit.End(ImGui::IsItemActive()))
                *saved = false;
        }
        else if (type.kind & Reflection::Bool)
        {
            if (ImGui::Checkbox("##VarInput", static_cast<bool*>(field)))
                *saved = false;
        }
    }

    // The "Instanced?" mark and the button that swaps an instance for its base asset and back.
    void DrawInstancingRow(void** field, bool* saved)
    {
        AssetManager& assets = AssetManager::Get();
        const std::string name = assets.GetAssetName(*field);
        // A reference kept while its file does not read has no asset to be an instance of.
        if (name.empty() || *field == nullptr || assets.IsStandIn(*field))
            return;
        bool instanced = StartsWith(name, "instance");
        bool shown = instanced;
        ImGui::Checkbox("Instanced?", &shown); // shows the state only
        ImGui::SameLine();
        if (!ImGui::Button("Toggle Instanced"))
            return;
        if (instanced)
        {
            assets.UnloadAsset(name);
            *field = assets.GetAsset(AssetManager::GetBaseAssetName(name));
        }
        else
        {
            *field = assets.LoadInstance(name);
        }
        *saved = false;
    }

    // Files written while the program runs (a new script and its asset, made by hand) are offered
    // from the frame after the user takes an asset field: the content is scanned once as it is taken.
    void RescanWhenTaken()
    {
        static ImGuiID scannedFor = 0;
        const ImGuiID field = ImGui::GetID("##AssetSearch");
        if (ImGui::GetActiveID() != field)
        {
            if (scannedFor == field)
                scannedFor = 0;
            return;
        }
        if (scannedFor == field)
            return;
        scannedFor = field;
        AssetDatabase::Get().ScanDirectory(".\\Content");
    }

    // The name an asset field shows: the referenced asset's (an instance's base asset's), or nothing.
    std::string ReferencedName(const void* asset)
    {
        if (asset == nullptr)
            return std::string();
        if (const AssetManager::KeptReference* kept = AssetManager::Get().FindStandIn(asset))
            return kept->text;
        const std::string name = AssetManager::Get().GetAssetName(asset);
        return StartsWith(name, "instance") ? AssetManager::GetBaseAssetName(name) : name;
    }

    // An asset field's search bar. It shows the name of what the field references; what is typed
    // there lives only while the field (or a press on its suggestions) is in use, so a field that
    // later edits another object, or stands where another did, shows that object's asset. An edit is
    // taken as every typed field's is (FieldEdit): an offered name sets the reference, an empty text
    // clears it, the same name changes nothing, and another text is refused with a warning.
    void DrawAssetSearch(void** field, const std::vector<std::string>& suggestions, bool* saved, const char* kind)
    {
        const std::string shown = ReferencedName(*field);
        std::string text = shown;
        // The field and its list of suggestions are one: a press on the list keeps the edit going.
        EDITOR::FieldEdit edit(ImGui::GetID("##AssetSearch"), text, EDITOR::FieldEdit::Parts::Together);
        bool inUse = false;
        ImGuiExtensions::SearchBar("##AssetSearch", suggestions, &text, AssetPopupHeight, &inUse);
        if (!edit.End(inUse))
            return;
        if (text.empty())
            *field = nullptr;
        else if (std::find(suggestions.begin(), suggestions.end(), text) != suggestions.end())
            *field = AssetManager::Get().GetAsset(text);
        else
        {
            const std::string* name = DrawnProperty();
            LogWarning("%s: no %s is named \"%s\"; the field keeps %s",
                       name != nullptr ? name->c_str() : "An asset field", kind, text.c_str(),
                       shown.empty() ? "no asset" : shown.c_str());
            return;
        }
        *saved = false;
    }

    void DrawTypedReference(const TypeInfo& pointerType, void** field, bool* saved,
                            const EDITOR::CustomDrawers& drawers)
    {
        const TypeInfo& pointee = Database::GetType(pointerType.pointee);
        if (!pointee.children.empty())
        {
            // A reference to a family of types shows the object as each type that accepts it.
            for (std::uint64_t childId : pointee.children)
            {
                const TypeInfo& child = Database::GetType(childId);
                if (*field == nullptr || !child.castFromParent)
                    continue;
                if (void* cast = child.castFromParent(*field))
                    EDITOR::DrawReflectedProperties(child, cast, saved, drawers);
            }
            return;
        }
        // A texture with no picture (one kept while its file does not read) shows none.
        if (pointerType.id == TypeHash<Texture*>() && *field != nullptr &&
            static_cast<const Texture*>(*field)->tex != 0)
            DrawTexturePreview(static_cast<const Texture*>(*field));

        RescanWhenTaken();
        std::vector<std::string> suggestions = AssetDatabase::Get().GetAllPaths();
        EDITOR::FilterAssetsByType(suggestions, pointerType);
        if (StartsWith(ReferencedName(*field), "Embedded_"))
        {
            EDITOR::DrawReflectedProperties(pointee, *field, saved, drawers);
            return;
        }
        DrawAssetSearch(field, suggestions, saved, Database::GetType(pointerType.pointee).name.c_str());
        DrawInstancingRow(field, saved);
    }

    void DrawUntypedReference(void** field, bool* saved)
    {
        DrawAssetSearch(field, AssetDatabase::Get().GetAllPaths(), saved, "asset");
        DrawInstancingRow(field, saved);
    }

    // A number, a flag or an enumeration: a value that a byte copy duplicates.
    bool IsPlainValue(const Reflection::Property& property)
    {
        const TypeInfo& type = Database::GetType(property.typeId);
        return !property.isPointer && type.size > 0 &&
               (type.kind & (Reflection::Arithmetic | Reflection::Bool | Reflection::Enum)) != 0;
    }

    // Fields registered under one name share one key in the file, which keeps one value for all of
    // them. Each plain value's later fields of its name and type: shown once, edited together.
    std::vector<std::vector<std::size_t>> FieldsSharingAKey(const TypeInfo& type)
    {
        const auto& properties = type.properties;
        std::vector<std::vector<std::size_t>> sharing(properties.size());
        std::vector<bool> taken(properties.size(), false);
        for (std::size_t i = 0; i < properties.size(); ++i)
        {
            if (taken[i] || !IsPlainValue(properties[i]))
                continue;
            for (std::size_t j = i + 1; j < properties.size(); ++j)
                if (!taken[j] && properties[j].name == properties[i].name && properties[j].typeId == properties[i].typeId)
                {
                    sharing[i].push_back(j);
                    taken[j] = true;
                }
        }
        return sharing;
    }

    void DrawGroups(const TypeInfo& type, unsigned char* object, bool* saved, const EDITOR::CustomDrawers& drawers,
                    const std::vector<std::string>& skip)
    {
        const std::vector<std::vector<std::size_t>> sharing = FieldsSharingAKey(type);
        std::vector<bool> shownOnce(type.properties.size(), false);
        for (const auto& later : sharing)
            for (std::size_t j : later)
                shownOnce[j] = true;
        std::map<std::string, std::vector<std::size_t>> groups;
        for (std::size_t i = 0; i < type.properties.size(); ++i)
            if (!shownOnce[i] && std::find(skip.begin(), skip.end(), type.properties[i].name) == skip.end())
                groups[type.properties[i].group].push_back(i);

        ImGui::Text("Categories:");
        for (const auto& [group, indices] : groups)
        {
            ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
            ImGui::PushID(object);
            if (ImGui::TreeNode(group.c_str()))
            {
                for (std::size_t index : indices)
                {
                    const Reflection::Property& property = type.properties[index];
                    const TypeInfo& propertyType = Database::GetType(property.typeId);
                    ImGui::Separator();
                    ImGui::PushID(static_cast<int>(index));
                    ImGui::Spacing();
                    ImGui::TextUnformatted(property.name.c_str());
                    if (propertyType.constructors.empty())
                        ImGui::SameLine();
                    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 25.0f);
                    bool unchanged = true;
                    EDITOR::DrawProperty(property, object + property.offset, &unchanged, drawers);
                    if (!unchanged)
                    {
                        *saved = false;
                        for (std::size_t twin : sharing[index])
                            std::memcpy(object + type.properties[twin].offset, object + property.offset,
                                        propertyType.size);
                    }
                    ImGui::Spacing();
                    ImGui::PopID();
                }
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }
}

namespace EDITOR
{
    void DrawReflectedProperties(const Reflection::TypeInfo& type, void* object, bool* saved,
                                 const CustomDrawers& drawers)
    {
        // The outermost call's document owns the typed fields drawn inside it: an edit that ends while
        // its field is not drawn (a click elsewhere changed what the window shows) is marked there.
        struct Outermost
        {
            bool* saved;
            bool outermost = InspectorDepth()++ == 0;
            EDITOR::FieldEdit::Scope scope;
            explicit Outermost(bool* flag) : saved(flag), scope(flag) {}
            ~Outermost()
            {
                --InspectorDepth();
                if (outermost && saved != nullptr && EDITOR::FieldEdit::EndedUnseen(saved))
                    *saved = false;
            }
        } outermost(saved);
        if (const CustomDrawer* drawer = FindDrawer(drawers, type.id))
        {
            drawer->draw(object, saved);
            return;
        }
        if (type.id == TypeHash<EntityID>())
        {
            ImGui::TextUnformatted(InspectorEntityLabel(*static_cast<const EntityID*>(object)).c_str());
            return;
        }

        std::vector<std::string> skip;
        if (type.id == TypeHash<ECS::LayerMask>())
            DrawLayerMask(*static_cast<ECS::LayerMask*>(object));
        else if (DrawMathVector(type, object, saved))
            return;
        else if (type.id == TypeHash<ECS::NavMeshComponent>())
        {
            // Forgets the bake: the document holding the mesh changed, as it did when it was baked.
            if (ImGui::Button("Clear Data"))
            {
                auto& mesh = *static_cast<ECS::NavMeshComponent*>(object);
                mesh.Data.clear();
                mesh.IsBaked = false;
                *saved = false;
            }
        }
        else if (type.kind & Reflection::Enum)
        {
            DrawEnum(type, object, saved);
            return;
        }
        else if (type.id == TypeHash<ECS::ScriptComponent>())
        {
            if (!ScriptInspector::DrawScriptComponentHeader(*static_cast<ECS::ScriptComponent*>(object)))
                skip.push_back("Data");
        }
        else if (type.id == TypeHash<ScriptData>())
            ScriptInspector::DrawScriptData(*static_cast<ScriptData*>(object), saved);

        if (!type.parents.empty() && type.parents.front() != TypeHash<ECS::Component>())
        {
            const TypeInfo& parent = Database::GetType(type.parents.front());
            ImGui::PushID(object);
            if (ImGui::TreeNode("##ParentId", "Parent: %s", parent.name.c_str()))
            {
                ImGui::Indent();
                DrawReflectedProperties(parent, object, saved, drawers);
                ImGui::Unindent();
                ImGui::TreePop();
            }
            ImGui::PopID();
        }

        if (type.id == TypeHash<Texture>())
            DrawTexturePreview(static_cast<const Texture*>(object));

        ImGui::Indent();
        DrawGroups(type, static_cast<unsigned char*>(object), saved, drawers, skip);
        ImGui::Unindent();
    }

    void DrawProperty(const Reflection::Property& property, void* field, bool* saved, const CustomDrawers& drawers)
    {
        const TypeInfo& type = Database::GetType(property.typeId);
        struct Naming
        {
            const std::string* outer = DrawnProperty();
            explicit Naming(const std::string& name) { DrawnProperty() = &name; }
            ~Naming() { DrawnProperty() = outer; }
        } naming(property.name);
        if (const CustomDrawer* drawer = FindDrawer(drawers, type.id, &property.name))
        {
            drawer->draw(field, saved);
            return;
        }
        if (!property.isPointer)
            DrawValue(type, field, saved, drawers);
        else if (type.isPointer && type.pointee != 0)
            DrawTypedReference(type, static_cast<void**>(field), saved, drawers);
        else
            DrawUntypedReference(static_cast<void**>(field), saved);
    }

    void FilterAssetsByType(std::vector<std::string>& paths, const Reflection::TypeInfo& pointerType)
    {
        const std::string& wanted = Database::GetType(pointerType.pointee).name;
        const AssetDatabase& database = AssetDatabase::Get();
        const auto kept =
            std::stable_partition(paths.begin(), paths.end(),
                                  [&](const std::string& path) { return database.GetTypeString(path) == wanted; });
        paths.erase(kept, paths.end());
    }

    bool DragFiniteFloats(const char* label, float* values, int count, const std::string& name)
    {
        const std::string* outer = DrawnProperty();
        DrawnProperty() = &name;
        FieldEdit edit(ImGui::GetID(label), values, sizeof(float) * static_cast<std::size_t>(count));
        const bool edited =
            count == 1 ? ImGui::DragScalar(label, ImGuiDataType_Float, values, 1.0f, nullptr, nullptr, "%.3f")
                       : ImGui::DragScalarN(label, ImGuiDataType_Float, values, count, 1.0f, nullptr, nullptr, "%.3f");
        if (edited)
            RefuseNonFiniteFloats(edit, values, count);
        const bool ended = edit.End(ImGui::IsItemActive());
        DrawnProperty() = outer;
        return ended;
    }

    std::vector<std::uint64_t>& SequenceElementKeys(const void* list, std::size_t count)
    {
        static std::unordered_map<const void*, std::vector<std::uint64_t>> keys;
        std::vector<std::uint64_t>& held = keys[list];
        if (held.size() != count)
        {
            held.clear();
            for (std::size_t i = 0; i < count; ++i)
                held.push_back(NewSequenceElementKey());
        }
        return held;
    }

    std::uint64_t NewSequenceElementKey()
    {
        static std::uint64_t next = 0;
        return ++next;
    }
}
