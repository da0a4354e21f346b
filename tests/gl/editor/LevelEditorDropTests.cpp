#include <filesystem>

#include "LevelEditorFixture.h"
#include "ai/NavMesh.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/PropertiesWindow.h"
#include "editor/UndoRedo.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "physics/Collider.h"

class LevelEditorDrop : public LevelEditorTest
{
protected:
    // Drags the path from a button of another window (as the content browser offers its files)
    // and lets it go over the level editor at `target`.
    void DropFile(EDITOR::LevelEditor& editor, const std::string& path, ImVec2 target)
    {
        const auto frame = [&] {
            Body(editor)();
            ImGui::SetNextWindowPos(ImVec2(1600.0f, 950.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
            ImGui::Begin("Browser", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
            ImGui::Button("file", ImVec2(100.0f, 40.0f));
            if (ImGui::BeginDragDropSource())
            {
                ImGui::SetDragDropPayload("File", path.data(), path.size());
                ImGui::EndDragDropSource();
            }
            ImGui::End();
        };
        ImGuiIO& io = ImGui::GetIO();
        const ImVec2 button(1650.0f, 975.0f);
        io.MousePos = button;
        imgui.Frame(frame);
        imgui.Frame(frame);
        io.MouseDown[0] = true;
        imgui.Frame(frame);
        io.MousePos = ImVec2(button.x - 30.0f, button.y - 30.0f);
        imgui.Frame(frame);
        io.MousePos = target;
        imgui.Frame(frame);
        imgui.Frame(frame);
        io.MouseDown[0] = false;
        imgui.Frame(frame);
    }
};

// A dropped archetype becomes the base of a new entity placed under the mouse with z 0 and the
// archetype's scale and rotation, named after the archetype; its other components come from the base.
TEST_F(LevelEditorDrop, ArchetypeFileAddsAnEntityBasedOnItUnderTheMouse)
{
    ECS::Archetype crate = Entity("Crate", {500, 500}, {12, 34}, 1);
    crate.GetComponent<ECS::Transform>()->position.z = 7.0f;
    crate.GetComponent<ECS::Transform>()->rotation = 0.5f;
    const std::string path = ".\\content\\dropcrate.json";
    ASSERT_TRUE(AssetManager::Get().SaveAsset("Archetype", path, &crate));
    auto* stored = static_cast<ECS::Archetype*>(AssetManager::Get().GetAsset(path));
    ASSERT_NE(stored, nullptr);

    auto editor = MakeEditor();
    Draw(*editor);
    DropFile(*editor, path, At(100, -200));
    ASSERT_EQ(editor->Entities().size(), 1u);
    const ECS::Archetype& placed = editor->Entities()[0];
    EXPECT_EQ(placed.BaseArchetype, stored);
    EXPECT_EQ(placed.name, "Crate");
    ASSERT_EQ(placed.components.size(), 1u);
    const auto* transform = dynamic_cast<const ECS::Transform*>(placed.components[0]);
    ASSERT_NE(transform, nullptr);
    EXPECT_NEAR(transform->position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(transform->position.y, -200.0f, 1e-3f);
    EXPECT_EQ(transform->position.z, 0.0f);
    EXPECT_EQ(transform->scale, glm::vec2(12, 34));
    EXPECT_EQ(transform->rotation, 0.5f);
    EXPECT_NE(placed.GetComponent<ECS::Graphics>(), nullptr); // from the base
    EXPECT_FALSE(editor->saved);
    EXPECT_EQ(EDITOR::UndoCount(), 1u);

    // More of them are numbered on, past the numbers the scene gives that name already; an
    // archetype that names nothing lends its file's name.
    DropFile(*editor, path, At(0, 0));
    editor->Entities().push_back(Entity("Crate 7", {0, 0}));
    DropFile(*editor, path, At(0, 0));
    ECS::Archetype unnamed = Entity("", {0, 0}, {5, 5});
    const std::string unnamedPath = ".\\content\\barrel.json";
    ASSERT_TRUE(AssetManager::Get().SaveAsset("Archetype", unnamedPath, &unnamed));
    DropFile(*editor, unnamedPath, At(0, 0));
    std::vector<std::string> names;
    for (const ECS::Archetype& entity : editor->Entities())
        names.push_back(entity.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Crate", "Crate 2", "Crate 7", "Crate 8", "barrel"}));
    // Undone and redone, the entity comes back under its name.
    EDITOR::Undo();
    EDITOR::Undo();
    EDITOR::Redo();
    EXPECT_EQ(editor->Entities().back().name, "Crate 8");
}

// The newcomer's guide drops a stone block (a Ground collider) and a crate, then bakes an area over
// them: the dropped entities hold only their Transform, and the bake blocks cells with the colliders
// their archetypes give them, as the game builds them. Without the block it finds no ground and says so.
TEST_F(LevelEditorDrop, BakeNavBlocksCellsWithTheCollidersDroppedArchetypesGive)
{
    const auto archetype = [](const std::string& name, glm::vec2 scale, ECS::ColliderLayer layer)
    {
        ECS::Archetype made = Entity(name, {0, 0}, scale, 1);
        made.ownsCopies = true;
        made.AddComponent(ECS::ComponentId<ECS::Collider>());
        auto* collider = made.GetComponent<ECS::Collider>();
        collider->colliderShape = ECS::Square;
        collider->colliderLayer = layer;
        const std::string path = ".\\content\\bake" + Platform::ToLowerAscii(name) + ".json";
        EXPECT_TRUE(AssetManager::Get().SaveAsset("Archetype", path, &made));
        return path;
    };
    const std::string stone = archetype("StoneBlock", {400, 40}, ECS::Ground);
    const std::string crate = archetype("Crate", {32, 32}, ECS::Obstacle);

    for (const bool withStone : {true, false})
    {
        auto editor = MakeEditor();
        Draw(*editor);
        if (withStone)
        {
            DropFile(*editor, stone, At(0, -50)); // from y -90 to -10
            DropFile(*editor, crate, At(0, 22));  // standing on it
        }
        else
            DropFile(*editor, crate, At(800, 400)); // beside the area
        for (const ECS::Archetype& dropped : editor->Entities())
            ASSERT_EQ(dropped.components.size(), 1u) << dropped.name; // its Transform only
        editor->Entities().push_back(Entity("Area", {-500, -100}, {1000, 400}));
        editor->Entities().back().AddComponent(ECS::ComponentId<ECS::NavMeshComponent>());
        editor->Entities().back().GetComponent<ECS::NavMeshComponent>()->GridSize = 50.0f;
        Draw(*editor); // the scene's global transform values, as every frame brings them up to date

        TestSupport::LogCapture log;
        editor->BakeNavMeshes();
        const auto* mesh = editor->Entities().back().GetComponent<ECS::NavMeshComponent>();
        ASSERT_NE(mesh, nullptr);
        const auto node = [&](int row, int column) -> const ECS::NavNode*
        {
            for (const ECS::NavNode& found : mesh->Data)
                if (found.Coordinates == glm::ivec2(row, column))
                    return &found;
            return nullptr;
        };
        const std::string noGround = "[Warning]: Bake Nav: Area found no ground: no collider of the scene blocks "
                                     "a cell of its area, so every node is Air and joined by Fly links (a floor "
                                     "needs a collider, its own or its archetype's, inside the area)";
        if (withStone)
        {
            // Cells of 50 from (-500, -100): rows 0 and 1 hold the block, row 2 stands on it; the
            // crate (y -10 to 54) fills rows 1 to 3 of columns 9 and 10.
            EXPECT_EQ(node(1, 5), nullptr);
            ASSERT_NE(node(2, 5), nullptr);
            EXPECT_EQ(node(2, 5)->NodeType, ECS::NavNode::Platform);
            EXPECT_EQ(node(2, 10), nullptr);
            EXPECT_FALSE(log.Contains(noGround)) << ::testing::PrintToString(log.Texts());
        }
        else
        {
            // No collider reaches the area.
            ASSERT_NE(node(1, 5), nullptr);
            EXPECT_EQ(node(1, 5)->NodeType, ECS::NavNode::Air);
            EXPECT_TRUE(log.Contains(noGround)) << ::testing::PrintToString(log.Texts());
        }
    }
}

// A component preset becomes an entity holding the shared asset, which the properties window
// names as a preset.
TEST_F(LevelEditorDrop, ComponentPresetAddsAnEntityHoldingTheSharedComponent)
{
    ECS::Collider collider;
    collider.colliderShape = ECS::Square;
    const std::string path = ".\\content\\dropcollider.json";
    ASSERT_TRUE(AssetManager::Get().SaveAsset("Collider", path, &collider));
    auto* stored = static_cast<ECS::Component*>(AssetManager::Get().GetAsset(path));
    ASSERT_NE(stored, nullptr);

    auto editor = MakeEditor();
    Draw(*editor);
    DropFile(*editor, path, At(0, -200));
    ASSERT_EQ(editor->Entities().size(), 1u);
    const ECS::Archetype& entity = editor->Entities()[0];
    ASSERT_EQ(entity.components, std::vector<ECS::Component*>{stored});
    EXPECT_EQ(entity.sharedPositions, std::vector<std::uint64_t>{0});
    EXPECT_FALSE(editor->saved);

    editor->selection = {0};
    EDITOR::PropertiesWindow properties(editor);
    const std::string shown = imgui.CaptureText([&] { properties.DoDraw(); });
    EXPECT_NE(shown.find("Preset: Collider"), std::string::npos) << shown;

    // A file of no component type is ignored.
    DropFile(*editor, ".\\content\\shaders\\colorshader.json", At(0, -200));
    EXPECT_EQ(editor->Entities().size(), 1u);
}

// Every shipped archetype that draws something appears where it is let go: the dropped entity has
// a Transform of its own at the drop point with the archetype's size, and a sprite to draw.
TEST_F(LevelEditorDrop, EveryShippedArchetypeAppearsWhereItIsLetGo)
{
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(MARROWFEN_SOURCE_DIR) / "Content";
    const fs::path copy = WorkingFolder() / "Content" / "ShippedForDrop";
    for (const char* folder : {"Archetypes", "Textures", "Scripts"})
    {
        fs::create_directories(copy / folder);
        fs::copy(shipped / folder, copy / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    AssetDatabase::Get().ScanDirectory(".\\Content");

    auto editor = MakeEditor();
    Draw(*editor);
    std::size_t dropped = 0;
    for (const auto& file : fs::directory_iterator(copy / "Archetypes"))
    {
        const std::string path = ".\\content\\shippedfordrop\\archetypes\\" + Platform::ToLowerAscii(file.path().filename().string());
        const auto* archetype = static_cast<const ECS::Archetype*>(AssetManager::Get().GetAsset(path));
        ASSERT_NE(archetype, nullptr) << path;
        if (archetype->GetComponent<ECS::Graphics>() == nullptr)
            continue;
        DropFile(*editor, path, At(-300.0f + 150.0f * static_cast<float>(dropped), 100.0f));
        ASSERT_EQ(editor->Entities().size(), ++dropped) << path;
        const ECS::Archetype& placed = editor->Entities().back();
        const ECS::Transform* transform = placed.components.empty()
                                              ? nullptr
                                              : dynamic_cast<const ECS::Transform*>(placed.components[0]);
        ASSERT_NE(transform, nullptr) << path << " has no Transform: it would be dropped where nothing shows it";
        EXPECT_NEAR(transform->position.x, -300.0f + 150.0f * static_cast<float>(dropped - 1), 1e-3f) << path;
        EXPECT_NEAR(transform->position.y, 100.0f, 1e-3f) << path;
        EXPECT_GE(transform->scale.x, 5.0f) << path;
        EXPECT_GE(transform->scale.y, 5.0f) << path;
        EXPECT_EQ(transform->scale, archetype->GetComponent<ECS::Transform>()->scale) << path;
    }
    EXPECT_GE(dropped, 3u);
    fs::remove_all(copy);
    AssetDatabase::Get().PurgeMissing();
}
