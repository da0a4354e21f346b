#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "ai/NavMesh.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/PropertyInspector.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "physics/Shape.h"
#include "scripting/ScriptComponent.h"
#include "support/HeadlessImGui.h"
#include "support/TestScene.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace InspectorTests
{
    enum Mood : std::int32_t
    {
        Calm = 0,
        Angry = 2,
    };

    struct Crate
    {
        int value = 0;
    };

    struct Barrel
    {
        int value = 0;
    };

    struct Inner
    {
        float weight = 1.0f;
    };

    struct Base
    {
        int baseValue = 4;
    };

    struct Record : Base
    {
        float speed = 1.5f;
        bool enabled = false;
        std::int32_t count = 3;
        std::string label = "hi";
        Mood mood = Calm;
        glm::vec2 offset{1.0f, 2.0f};
        std::vector<int> numbers{1, 2, 3, 4, 5};
        Crate* crate = nullptr;
        double precise = 0.25;
        ECS::LayerMask mask;
        Inner inner;
        glm::vec4 colour{0.0f, 0.0f, 0.0f, 1.0f};
    };

    struct Empty
    {
    };
}

REFLECT_TYPE_NAME(enum, InspectorTests::Mood)
REFLECT_TYPE_NAME(struct, InspectorTests::Crate)
REFLECT_TYPE_NAME(struct, InspectorTests::Barrel)
REFLECT_TYPE_NAME(struct, InspectorTests::Inner)
REFLECT_TYPE_NAME(struct, InspectorTests::Base)
REFLECT_TYPE_NAME(struct, InspectorTests::Record)
REFLECT_TYPE_NAME(struct, InspectorTests::Empty)

using namespace InspectorTests;
using Reflection::Database;
using TestSupport::HeadlessImGui;

namespace PropertyInspectorTestsLocal
{
    // Property positions in Record's registration; groups are drawn by name, properties in this order.
    enum RecordProperty
    {
        Speed,
        Enabled,
        Count,
        Label,
        MoodField,
        Offset,
        Numbers,
        CrateField,
        Precise,
        Mask,
        InnerField,
        Colour
    };

    void RegisterTypes()
    {
        static std::once_flag once;
        std::call_once(
            once,
            []
            {
                Reflection::AutoTypeRegister<Mood>("Mood").AddEnumValue("Calm", Calm).AddEnumValue("Angry", Angry);
                Reflection::AutoTypeRegister<Crate>("Crate").AddProperty("value", &Crate::value);
                Reflection::AutoTypeRegister<Barrel>("Barrel").AddProperty("value", &Barrel::value);
                Reflection::AutoTypeRegister<Inner>("Inner").AddProperty("weight", &Inner::weight);
                Reflection::AutoTypeRegister<Base>("Base").AddProperty("baseValue", &Base::baseValue);
                Reflection::AutoTypeRegister<Empty>("Empty");
                Reflection::AutoTypeRegister<Record>("Record")
                    .AddParent<Base>()
                    .AddProperty("speed", &Record::speed)
                    .AddProperty("enabled", &Record::enabled)
                    .AddProperty("count", &Record::count)
                    .AddProperty("label", &Record::label)
                    .AddProperty("mood", &Record::mood)
                    .AddProperty("offset", &Record::offset)
                    .AddProperty("numbers", &Record::numbers)
                    .AddProperty("crate", &Record::crate)
                    .AddProperty("precise", &Record::precise, "Emission")
                    .AddProperty("mask", &Record::mask, "Emission")
                    .AddProperty("inner", &Record::inner, "Emission")
                    .AddProperty("colour", &Record::colour, "Graphics");
            });
    }

    constexpr const char* WindowName = "Inspector";

    // The inspector over one object in a fixed window at the top left.
    struct Inspector
    {
        Inspector(const Reflection::TypeInfo& type, void* object) : type(type), object(object) {}

        const Reflection::TypeInfo& type;
        void* object;
        bool saved = true;
        EDITOR::CustomDrawers drawers;

        void Contents() { EDITOR::DrawReflectedProperties(type, object, &saved, drawers); }

        void operator()()
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(700.0f, 1000.0f));
            ImGui::Begin(WindowName, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            EDITOR::DrawReflectedProperties(type, object, &saved, drawers);
            ImGui::End();
        }
    };

    // The id of an item as the inspector's pushes make it, starting from the window.
    struct IdPath
    {
        ImGuiID seed;
        explicit IdPath(const char* window) : seed(ImHashStr(window, 0, 0)) {} // a window's id is its name's hash
        IdPath& Ptr(const void* pointer)
        {
            seed = ImHashData(&pointer, sizeof(pointer), seed);
            return *this;
        }
        IdPath& Str(const char* text)
        {
            seed = ImHashStr(text, 0, seed);
            return *this;
        }
        IdPath& Int(int value)
        {
            seed = ImHashData(&value, sizeof(value), seed);
            return *this;
        }
        ImGuiID Item(const char* label) const { return ImHashStr(label, 0, seed); }
    };

    // The path to a property's row of a Record drawn at the top level.
    IdPath Row(const Record& record, const char* group, RecordProperty property)
    {
        return IdPath(WindowName).Ptr(&record).Str(group).Int(property);
    }

    // The key the inspector draws element `i` of a list of values under.
    template <typename List> const void* ElementKey(const List& list, std::size_t i)
    {
        const std::uint64_t key = EDITOR::SequenceElementKeys(&list, list.size())[i];
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(key));
    }

    std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0)
    {
        return text.find(what, from);
    }

    class PropertyInspector : public ::testing::Test
    {
    protected:
        bool registered = (RegisterTypes(), true);
        HeadlessImGui gui;
        Record record;
        Inspector inspector{Database::GetType<Record>(), &record};
    };
}
using namespace PropertyInspectorTestsLocal;

TEST_F(PropertyInspector, GroupsComeInNameOrderAndPropertiesInRegistrationOrder)
{
    const std::string text = gui.CaptureText([this] { inspector.Contents(); });
    const std::size_t parent = Find(text, "Parent: Base");
    const std::size_t categories = Find(text, "Categories:", parent);
    const std::size_t defaults = Find(text, "Default", categories);
    const std::size_t speed = Find(text, "speed", defaults), enabled = Find(text, "enabled", speed);
    const std::size_t crate = Find(text, "crate", enabled);
    const std::size_t emission = Find(text, "Emission", crate);
    const std::size_t precise = Find(text, "precise", emission), mask = Find(text, "mask", precise);
    const std::size_t graphics = Find(text, "Graphics", mask);
    for (std::size_t at : {parent, categories, defaults, speed, enabled, crate, emission, precise, mask, graphics})
        EXPECT_NE(at, std::string::npos) << text;

    Empty empty;
    Inspector bare{Database::GetType<Empty>(), &empty};
    const std::string none = gui.CaptureText([&] { bare.Contents(); });
    EXPECT_NE(none.find("Categories:"), std::string::npos);
    EXPECT_EQ(none.find("Default"), std::string::npos) << none;
}

TEST_F(PropertyInspector, AnEnumerationOutsideItsValuesShowsInvalidUntilOneIsPicked)
{
    record.mood = static_cast<Mood>(7);
    EXPECT_NE(gui.CaptureText([this] { inspector.Contents(); }).find("Invalid"), std::string::npos);

    const ImGuiID combo = Row(record, "Default", MoodField).Ptr(&record.mood).Item("##EnumCombo");
    ASSERT_TRUE(gui.ClickItem(combo, std::ref(inspector), 700.0f, 500.0f));
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(gui.ClickItem(ImHashStr("Angry", 0, popup->ID), std::ref(inspector), 700.0f, 600.0f));
    EXPECT_EQ(record.mood, Angry);
    EXPECT_FALSE(inspector.saved);
    EXPECT_NE(gui.CaptureText([this] { inspector.Contents(); }).find("Angry"), std::string::npos);
}

TEST_F(PropertyInspector, ALayerMaskTicksLayersAndLogsTheNewMaskWithoutMarkingUnsaved)
{
    record.mask.layersToCheck = 1;
    TestSupport::LogCapture log;
    const ImGuiID wall = Row(record, "Emission", Mask).Item("Wall");
    ASSERT_TRUE(gui.ClickItem(wall, std::ref(inspector)));
    EXPECT_EQ(record.mask.layersToCheck, 3);
    EXPECT_TRUE(log.Contains("[Message]: 3"));
    EXPECT_TRUE(inspector.saved);

    ASSERT_TRUE(gui.ClickItem(wall, std::ref(inspector)));
    EXPECT_EQ(record.mask.layersToCheck, 1);
}

TEST_F(PropertyInspector, ClickedFieldsChangeTheRecordAndMarkItUnsaved)
{
    ASSERT_TRUE(gui.ClickItem(Row(record, "Default", Enabled).Item("##VarInput"), std::ref(inspector)));
    EXPECT_TRUE(record.enabled);
    EXPECT_FALSE(inspector.saved);

    inspector.saved = true;
    ASSERT_TRUE(gui.ClickItem(Row(record, "Default", Label).Item("##VarInput"), std::ref(inspector)));
    gui.Type("yo", std::ref(inspector));
    EXPECT_EQ(record.label, "yo");
    EXPECT_FALSE(inspector.saved);
}

// A number typed past the float range (or "nan") would be stored as an infinity: typed a key at a
// time, as the field applies it ("1e4" is 10000 on the way to "1e40"), every number field goes back
// to the value it had when it was taken, and says so once.
TEST_F(PropertyInspector, ATypedNumberThatIsNotFiniteIsRefused)
{
    struct Case
    {
        const char* typed;
        ImGuiID id;
        std::function<bool()> unchanged;
        const char* field;
    };
    const Case cases[] = {
        {"-1e40", Row(record, "Default", Speed).Item("##VarInput"), [&] { return record.speed == 1.5f; }, "speed"},
        {"nan", Row(record, "Default", Speed).Item("##VarInput"), [&] { return record.speed == 1.5f; }, nullptr},
        {"1e400", Row(record, "Emission", Precise).Item("##VarInput"), [&] { return record.precise == 0.25; },
         "precise"},
        {"1e40", Row(record, "Default", Offset).Str("##VecName").Int(0).Item(""),
         [&] { return record.offset == glm::vec2(1.0f, 2.0f); }, "offset"},
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        ImGui::GetIO().KeyCtrl = true; // Ctrl+click turns a drag field into a text field
        ASSERT_TRUE(gui.ClickItem(c.id, std::ref(inspector))) << c.typed;
        ImGui::GetIO().KeyCtrl = false;
        gui.TypeByHand(c.typed, std::ref(inspector));
        EXPECT_TRUE(c.unchanged()) << c.typed;
        // Said once, naming the field; "nan" cannot be typed (the field takes no letter) and says nothing.
        const std::string message = std::string("[Warning]: ") + (c.field != nullptr ? c.field : "") +
                                    ": the number typed is not a finite number the field can hold";
        const auto texts = log.Texts();
        const auto told = std::count_if(texts.begin(), texts.end(),
                                        [&message](const std::string& text) { return text.rfind(message, 0) == 0; });
        EXPECT_EQ(told, c.field != nullptr ? 1 : 0) << c.typed << ::testing::PrintToString(texts);
    }
    // A finite number typed the same way is taken.
    ImGui::GetIO().KeyCtrl = true;
    ASSERT_TRUE(gui.ClickItem(Row(record, "Default", Speed).Item("##VarInput"), std::ref(inspector)));
    ImGui::GetIO().KeyCtrl = false;
    gui.TypeByHand("-1e30", std::ref(inspector));
    EXPECT_EQ(record.speed, -1e30f);
    EXPECT_FALSE(inspector.saved);
}

// A number field applies each key as it is typed; its document is marked only when the edit ends
// with another value than the field held. Left with Escape (ImGui puts the old text back) or typed
// back to its own value, nothing is unsaved.
TEST_F(PropertyInspector, ANumberFieldMarksItsDocumentWhenItsEditEndsChanged)
{
    struct Case
    {
        const char* what;
        ImGuiID id;
        const char* typed;
        int endKey;
        std::function<bool()> holds; // the value after the edit
        bool unsaved;
    };
    constexpr int Escape = 256, Enter = 257, Tab = 258;
    const ImGuiID speed = Row(record, "Default", Speed).Item("##VarInput");
    const ImGuiID count = Row(record, "Default", Count).Item("##VarInput");
    const ImGuiID precise = Row(record, "Emission", Precise).Item("##VarInput");
    const ImGuiID offsetX = Row(record, "Default", Offset).Str("##VecName").Int(0).Item("");
    const Case cases[] = {
        {"a float left with Escape", speed, "75", Escape, [&] { return record.speed == 1.5f; }, false},
        {"an integer left with Escape", count, "75", Escape, [&] { return record.count == 3; }, false},
        {"a double left with Escape", precise, "75", Escape, [&] { return record.precise == 0.25; }, false},
        {"a vector left with Escape", offsetX, "75", Escape, [&] { return record.offset.x == 1.0f; }, false},
        {"a float typed back to its value", speed, "1.5", Enter, [&] { return record.speed == 1.5f; }, false},
        {"a float taken with Enter", speed, "75", Enter, [&] { return record.speed == 75.0f; }, true},
        {"an integer taken with Tab", count, "75", Tab, [&] { return record.count == 75; }, true},
        {"a vector taken with Enter", offsetX, "75", Enter, [&] { return record.offset.x == 75.0f; }, true},
    };
    ImGuiIO& io = ImGui::GetIO();
    for (const Case& c : cases)
    {
        record.speed = 1.5f;
        record.count = 3;
        record.precise = 0.25;
        record.offset = {1.0f, 2.0f};
        inspector.saved = true;
        io.KeyCtrl = true; // Ctrl+click turns a drag field into a text field
        ASSERT_TRUE(gui.ClickItem(c.id, std::ref(inspector))) << c.what;
        io.KeyCtrl = false;
        for (const char* key = c.typed; *key != '\0'; ++key)
        {
            io.AddInputCharacter(static_cast<unsigned char>(*key));
            gui.Frame(std::ref(inspector));
        }
        EXPECT_TRUE(inspector.saved) << c.what << ": marked while still typed";
        gui.Press(c.endKey, std::ref(inspector));
        gui.Frame(std::ref(inspector));
        EXPECT_NE(ImGui::GetActiveID(), c.id) << c.what << ": the edit is over";
        EXPECT_TRUE(c.holds()) << c.what;
        EXPECT_EQ(inspector.saved, !c.unsaved) << c.what;
    }
}

TEST_F(PropertyInspector, DraggingANumberChangesIt)
{
    struct Case
    {
        const char* what;
        ImGuiID id;
        const float* value;
    };
    const Case cases[] = {
        {"a field of the record", Row(record, "Default", Speed).Item("##VarInput"), &record.speed},
        {"a field of a nested record",
         Row(record, "Emission", InnerField).Ptr(&record.inner).Str("Default").Int(0).Item("##VarInput"),
         &record.inner.weight},
    };
    for (const Case& c : cases)
    {
        const float before = *c.value;
        inspector.saved = true;
        const auto drag = gui.HoverPoint(c.id, std::ref(inspector), 700.0f, 1000.0f);
        ASSERT_TRUE(drag) << c.what;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(drag->first + 10.0f, drag->second + 2.0f);
        gui.Frame(std::ref(inspector));
        io.MouseDown[0] = true;
        for (int step = 1; step <= 4; ++step)
        {
            io.MousePos.x += 10.0f;
            gui.Frame(std::ref(inspector));
        }
        io.MouseDown[0] = false;
        gui.Frame(std::ref(inspector));
        EXPECT_GT(*c.value, before + 10.0f) << c.what;
        EXPECT_FALSE(inspector.saved) << c.what;
    }
}

TEST_F(PropertyInspector, RemovingAnElementEndsTheListForThatFrameAndAddAppendsADefault)
{
    const ImGuiID remove = Row(record, "Default", Numbers).Ptr(ElementKey(record.numbers, 2)).Item("X");
    ASSERT_TRUE(gui.ClickItem(remove, std::ref(inspector)));
    EXPECT_EQ(record.numbers, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_FALSE(inspector.saved);

    ASSERT_TRUE(gui.ClickItem(Row(record, "Default", Numbers).Item("Add"), std::ref(inspector)));
    EXPECT_EQ(record.numbers, (std::vector<int>{1, 2, 4, 5, 0}));
}

TEST_F(PropertyInspector, ACustomDrawerReplacesTheDrawingOfItsType)
{
    std::vector<void*> drawn;
    inspector.drawers.push_back({Database::GetType<glm::vec2>().id, [&](void* value, bool* saved)
                                 {
                                     drawn.push_back(value);
                                     *saved = false;
                                 }});
    gui.Frame(std::ref(inspector));
    EXPECT_EQ(drawn, std::vector<void*>{&record.offset});
    EXPECT_FALSE(inspector.saved);
}

TEST_F(PropertyInspector, AScriptComponentWithoutAScriptWarnsAndHidesItsData)
{
    ECS::ScriptComponent component;
    Inspector scripts{Database::GetType<ECS::ScriptComponent>(), &component};
    const std::string text = gui.CaptureText([&] { scripts.Contents(); });
    EXPECT_NE(text.find("Cannot have NULL instance"), std::string::npos);
    EXPECT_EQ(text.find("Data"), std::string::npos) << text;
}

namespace PropertyInspectorTestsLocal
{
    class AssetReference : public PropertyInspector
    {
    protected:
        void SetUp() override
        {
            content.Write("Content/Crates/Red.json", R"({"Type": "Crate", "Data": {}})");
            content.Write("Content/Barrels/Old.json", R"({"Type": "Barrel", "Data": {}})");
            content.StartAssets();
        }

        // Types the text into the crate's search bar (an empty one: what it shows erased) and presses Enter.
        void TypeIntoCrate(const std::string& text)
        {
            const ImGuiID field = Row(record, "Default", CrateField).Item("##AssetSearch");
            ASSERT_TRUE(gui.ClickItem(field, std::ref(inspector), 700.0f, 600.0f));
            if (text.empty())
            {
                ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = 259;
                ImGui::GetIO().KeyCtrl = true;
                gui.Press(65, std::ref(inspector));
                ImGui::GetIO().KeyCtrl = false;
                gui.Press(259, std::ref(inspector));
                gui.Press(257, std::ref(inspector));
                return;
            }
            gui.Type(text, std::ref(inspector));
        }

        AssetTests::ContentFixture content;
    };

    constexpr const char* RedCrate = ".\\content\\crates\\red.json";
}
using namespace PropertyInspectorTestsLocal;

// What an asset field's edit ends with: an offered name of the field's type sets the reference, an
// empty text clears it, the name it already shows changes nothing (not even the saved mark), and any
// other text (an asset of another type, no asset, a search left half typed) is refused with a warning
// and the field keeps its asset.
TEST_F(AssetReference, OnlyAnOfferedNameOfTheFieldsTypeIsLoaded)
{
    std::vector<std::string> paths = {".\\content\\barrels\\old.json", RedCrate, "missing.json"};
    EDITOR::FilterAssetsByType(paths, Database::GetType<Crate*>());
    EXPECT_EQ(paths, std::vector<std::string>{RedCrate});

    TypeIntoCrate(RedCrate);
    Crate* red = static_cast<Crate*>(AssetManager::Get().GetAsset(RedCrate));
    EXPECT_EQ(record.crate, red);
    EXPECT_NE(record.crate, nullptr);
    EXPECT_FALSE(inspector.saved);

    struct Case
    {
        const char* typed;
        const char* why;
        Crate* after;
        bool marked;
        bool warned;
    };
    const Case cases[] = {
        {RedCrate, "the name it shows", red, false, false},
        {".\\content\\barrels\\old.json", "an asset of another type", red, false, true},
        {"nothing.json", "no asset", red, false, true},
        {"", "an empty text", nullptr, true, false},
    };
    for (const Case& c : cases)
    {
        record.crate = red;
        inspector.saved = true;
        TestSupport::LogCapture log;
        TypeIntoCrate(c.typed);
        EXPECT_EQ(record.crate, c.after) << c.why;
        EXPECT_EQ(inspector.saved, !c.marked) << c.why;
        EXPECT_EQ(log.Contains(std::string("[Warning]: crate: no Crate is named \"") + c.typed +
                               "\"; the field keeps .\\content\\crates\\red.json"),
                  c.warned)
            << c.why << ::testing::PrintToString(log.Texts());
    }
}

// A script and its asset written by hand while the editor runs: the field offers the new asset as
// soon as the user takes it, with no restart.
TEST_F(AssetReference, AFileWrittenAfterTheStartIsOfferedOnceTheFieldIsTaken)
{
    content.Write("Content/Crates/Blue.json", R"({"Type": "Crate", "Data": {}})");
    const char* blue = ".\\content\\crates\\blue.json";
    TypeIntoCrate(blue);
    EXPECT_NE(record.crate, nullptr);
    EXPECT_EQ(record.crate, AssetManager::Get().GetAsset(blue));
}

TEST_F(AssetReference, AnInstanceIsShownAsSuchAndTogglesBackToItsBase)
{
    AssetManager& assets = AssetManager::Get();
    record.crate = static_cast<Crate*>(assets.LoadInstance(RedCrate));
    ASSERT_NE(record.crate, nullptr);
    ASSERT_NE(record.crate, assets.GetAsset(RedCrate));

    const IdPath row = Row(record, "Default", CrateField);
    const std::string shown = gui.CaptureText([this] { inspector.Contents(); });
    EXPECT_NE(shown.find("[x] Instanced?"), std::string::npos) << shown;
    ASSERT_TRUE(gui.ClickItem(row.Item("Toggle Instanced"), std::ref(inspector), 700.0f, 600.0f));
    EXPECT_EQ(record.crate, assets.GetAsset(RedCrate));
    EXPECT_FALSE(inspector.saved);

    inspector.saved = true;
    ASSERT_TRUE(gui.ClickItem(row.Item("Toggle Instanced"), std::ref(inspector), 700.0f, 600.0f));
    EXPECT_NE(record.crate, assets.GetAsset(RedCrate));
    EXPECT_NE(record.crate, nullptr);
    EXPECT_EQ(assets.GetAssetName(record.crate).rfind("instance", 0), 0u);
}

// Shape data keeps both extents under the file's one key "mag": one field shows them, and typing
// into it sets both, as the file will hold them.
TEST_F(PropertyInspector, FieldsSharingOneKeyShowOnceAndAnEditSetsThemAll)
{
    ECS::ShapeData shape;
    shape.magX = shape.magY = 24.0f;
    Inspector shapes{Database::GetType<ECS::ShapeData>(), &shape};
    const std::string text = gui.CaptureText([&shapes] { shapes.Contents(); });
    const std::size_t first = text.find(" mag {");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(" mag {", first + 1), std::string::npos) << text;

    ImGui::GetIO().KeyCtrl = true; // Ctrl+click turns a drag field into a text field
    ASSERT_TRUE(gui.ClickItem(IdPath(WindowName).Ptr(&shape).Str("Default").Int(1).Item("##VarInput"), std::ref(shapes)));
    ImGui::GetIO().KeyCtrl = false;
    gui.Type("30", std::ref(shapes));
    EXPECT_EQ(shape.magX, 30.0f);
    EXPECT_EQ(shape.magY, 30.0f);
    EXPECT_FALSE(shapes.saved);
}

TEST_F(PropertyInspector, ClearingANavMeshForgetsItsBakeAndMarksItsDocumentUnsaved)
{
    ECS::NavMeshComponent mesh;
    mesh.Data.resize(2);
    mesh.Data[0].Links.resize(3);
    mesh.IsBaked = true;
    Inspector meshes{Database::GetType<ECS::NavMeshComponent>(), &mesh};
    ASSERT_TRUE(gui.ClickItem(IdPath(WindowName).Item("Clear Data"), std::ref(meshes), 700.0f, 200.0f));
    EXPECT_TRUE(mesh.Data.empty());
    EXPECT_FALSE(mesh.IsBaked);
    EXPECT_FALSE(meshes.saved);
}

// An entity id (a Transform's parent) is one rule wherever the inspector draws it: the archetype
// window and the entity tab show "None" for no entity, the entity's index and name for a live one,
// never the id's bits, and offer no number to type (which would skip what a link keeps on both sides).
TEST_F(PropertyInspector, AnEntityIdShowsTheEntityItNamesAndIsNeverTyped)
{
    TestSupport::EmptyActiveWorld();
    EntityManager& world = EntityManager::Active();
    world.CreateEntity(); // index 0, unnamed
    const EntityID unnamed = world.CreateEntity();
    const EntityID player = world.CreateEntity();
    EntityManager::AddComponent<ECS::NameComponent>(world, player)->name = "Player";
    const EntityID gone = world.CreateEntity();
    world.DestroyEntity(gone);

    const struct
    {
        const char* name;
        EntityID parent;
        std::string shown;
    } cases[] = {
        {"no parent", EntityID::Invalid(), "None"},
        {"a named entity", player, "2: Player"},
        {"an unnamed entity", unnamed, "1: No_Name"},
        {"an id of no live entity", gone, "Entity " + std::to_string(gone.Id) + " (not in this world)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ECS::Transform transform;
        transform.parent = c.parent;
        Inspector inspector{Database::GetType<ECS::Transform>(), &transform};
        const std::string text = gui.CaptureText([&] { inspector.Contents(); }, 1);
        const std::size_t parent = text.find("parent");
        ASSERT_NE(parent, std::string::npos) << text;
        EXPECT_EQ(text.find(c.shown, parent), text.find_first_not_of(" \n", parent + 6)) << text;
        EXPECT_EQ(text.find(std::to_string(EntityID::InvalidValue)), std::string::npos) << text;
        EXPECT_EQ(text.find("Id"), std::string::npos) << "the id's own field is not drawn\n" << text;
    }
    TestSupport::EmptyActiveWorld();
}

// A list's elements are drawn by widgets of their own: when the list closes up under a number being
// typed (an element before it erased elsewhere), the element that comes to its place never takes the
// typing, and elements the inspector's own X leaves keep theirs.
TEST_F(PropertyInspector, AnElementBeingTypedIsNotHandedToTheOneThatTakesItsPlace)
{
    const auto element = [&](std::size_t i)
    { return Row(record, "Default", Numbers).Ptr(ElementKey(record.numbers, i)); };
    ImGuiWindow* window = nullptr;
    gui.Frame(std::ref(inspector));
    window = ImGui::FindWindowByName(WindowName);
    ASSERT_NE(window, nullptr);
    window->StateStorage.SetInt(element(2).Item("##Element"), 1); // element 2 (3) opened
    gui.Frame(std::ref(inspector));
    const IdPath field = IdPath(WindowName).Ptr(&record).Str("Default").Int(Numbers).Ptr(ElementKey(record.numbers, 2));
    ImGui::GetIO().KeyCtrl = true; // Ctrl+click turns the drag field into a text field
    ASSERT_TRUE(gui.ClickItem(ImHashStr("##VarInput", 0, ImHashStr("##Element", 0, field.seed)), std::ref(inspector)));
    ImGui::GetIO().KeyCtrl = false;
    ImGui::GetIO().KeyCtrl = true;
    gui.Press(65, std::ref(inspector));
    ImGui::GetIO().KeyCtrl = false;
    ImGui::GetIO().AddInputCharacter('9');
    gui.Frame(std::ref(inspector));
    record.numbers.erase(record.numbers.begin() + 1); // 2 leaves: 4 comes to place 2
    gui.Frame(std::ref(inspector));
    gui.Press(257, std::ref(inspector));
    gui.Frame(std::ref(inspector));
    EXPECT_EQ(record.numbers, (std::vector<int>{1, 9, 4, 5}));

    // The inspector's own X: the elements after it keep their keys, and the open one stays open.
    window->StateStorage.SetInt(element(2).Item("##Element"), 1); // 4 opened
    ASSERT_TRUE(gui.ClickItem(element(0).Item("X"), std::ref(inspector)));
    ASSERT_EQ(record.numbers, (std::vector<int>{9, 4, 5}));
    EXPECT_EQ(window->StateStorage.GetInt(element(1).Item("##Element"), 0), 1) << "4 is still open";
    EXPECT_EQ(window->StateStorage.GetInt(element(2).Item("##Element"), 0), 0) << "5 took nothing";
}
