#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "editor/ShapeWindow.h"
#include "editor/UndoRedo.h"
#include "physics/Shape.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using EDITOR::ShapeWindow;

namespace
{
    constexpr int KeyA = 65;
    constexpr int KeyDelete = 261;
    // The host window the tests draw the shape editor in, and its centre.
    const ImVec2 WindowPos(100.0f, 100.0f);
    const ImVec2 WindowSize(600.0f, 400.0f);
    const glm::vec2 Centre(400.0f, 300.0f);
    const std::string ShapePath = ".\\content\\shapes\\wedge.json";

    // A triangle that runs counter-clockwise on the screen (y down): top, bottom left, bottom right.
    const std::vector<glm::vec2> Wedge = {Centre + glm::vec2(0.0f, -50.0f), Centre + glm::vec2(-100.0f, 50.0f),
                                          Centre + glm::vec2(100.0f, 50.0f)};

    class ShapeEditor : public ::testing::Test, public AssetTests::ContentFixture
    {
    protected:
        ShapeEditor()
        {
            Write("Content/Shapes/Wedge.json", R"({"Type":"ShapeData","Data":{}})");
            StartAssets();
            EDITOR::ClearHistory();
            ImGui::GetIO().KeyMap[ImGuiKey_Delete] = KeyDelete;
        }
        ~ShapeEditor() override { EDITOR::ClearHistory(); }

        // The window drawn as the host draws it.
        std::function<void()> Host(ShapeWindow& window)
        {
            return [&window] {
                ImGui::SetNextWindowPos(WindowPos);
                ImGui::SetNextWindowSize(WindowSize);
                ImGui::Begin(window.name.c_str());
                window.DoDraw();
                ImGui::End();
            };
        }

        void PressAt(ShapeWindow& window, glm::vec2 mouse, int key)
        {
            ImGui::GetIO().MousePos = ImVec2(mouse.x, mouse.y);
            gui.Press(key, Host(window));
        }

        void Place(ShapeWindow& window, const std::vector<glm::vec2>& points)
        {
            for (const glm::vec2& point : points)
                PressAt(window, point, KeyA);
        }

        // A wedge placed over a 64 x 32 backdrop and saved.
        void SaveWedgeOverBackdrop(ShapeWindow& window, Texture& backdrop)
        {
            window.view.texture = &backdrop;
            window.textureSize = glm::vec2(64.0f, 32.0f);
            Place(window, {Centre + glm::vec2(64.0f, -32.0f), Centre, Centre + glm::vec2(64.0f, 0.0f)});
            window.Save();
        }

        std::string File() const { return TestSupport::ReadFile(Root() / "Content" / "Shapes" / "Wedge.json"); }

        TestSupport::HeadlessImGui gui;
    };

    void ExpectNear(const std::vector<glm::vec2>& actual, const std::vector<glm::vec2>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3f) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3f) << i;
        }
    }
}

TEST(ShapeConvexity, OnlyPolygonsThatRunCounterClockwiseOnTheScreenPass)
{
    struct Case
    {
        const char* name;
        std::vector<glm::vec2> polygon;
        bool convex;
    };
    const std::vector<Case> cases = {
        {"counter-clockwise triangle", {{0, 0}, {0, 10}, {10, 10}}, true},
        {"clockwise triangle", {{0, 0}, {10, 10}, {0, 10}}, false},
        {"counter-clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
        {"clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"concave arrow head", {{0, 0}, {5, 3}, {10, 0}, {5, 10}}, false},
        {"collinear point on an edge", {{0, 0}, {0, 5}, {0, 10}, {10, 10}}, true},
        {"all points on one line", {{0, 0}, {5, 5}, {10, 10}}, true},
        {"no points", {}, true},
        {"one point", {{3, 4}}, true},
        {"two points", {{0, 0}, {10, 3}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShapeWindow::IsConvex(c.polygon), c.convex) << c.name;
}

TEST_F(ShapeEditor, AClockwiseShapeIsRefusedAndTheWindowStaysUnsaved)
{
    ShapeWindow window(ShapePath);
    ASSERT_NE(window.shape, nullptr);
    Place(window, {Wedge[0], Wedge[2], Wedge[1]});
    ASSERT_EQ(window.points.size(), 3u);
    EXPECT_FALSE(window.saved);
    const std::string before = File();

    TestSupport::LogCapture log;
    window.Save();
    EXPECT_TRUE(log.Contains(std::string("[Message]: ") + ShapeWindow::NotConvexMessage));
    EXPECT_FALSE(window.saved);
    EXPECT_TRUE(window.shape->verticies.empty());
    EXPECT_EQ(File(), before);

    // The same points entered the other way round save.
    std::swap(window.points[1], window.points[2]);
    window.Save();
    EXPECT_TRUE(window.saved);
    EXPECT_EQ(window.shape->verticies.size(), 3u);
    EXPECT_NE(File(), before);
}

TEST_F(ShapeEditor, WithoutATextureTheFarthestPointLandsAtDistanceOneAndReopensAtItsPlace)
{
    {
        ShapeWindow window(ShapePath);
        Place(window, Wedge);
        window.Save();
        ASSERT_TRUE(window.saved);
        const float radius = glm::length(glm::vec2(100.0f, 50.0f));
        EXPECT_FLOAT_EQ(window.shape->magX, radius);
        EXPECT_FLOAT_EQ(window.shape->magY, radius);
        EXPECT_FALSE(window.shape->fromTexture);
        // y points up in the asset.
        ExpectNear(window.shape->verticies,
                   {{0.0f, 50.0f / radius}, {-100.0f / radius, -50.0f / radius}, {100.0f / radius, -50.0f / radius}});
    }

    const nlohmann::json saved = nlohmann::json::parse(File());
    EXPECT_EQ(saved["Data"]["verticies"]["Data"].size(), 3u);

    AssetManager::Get().ReloadAsset(ShapePath);
    ShapeWindow reopened(ShapePath);
    ASSERT_NE(reopened.shape, nullptr);
    gui.Frame(Host(reopened));
    ExpectNear(reopened.points, Wedge);
}

TEST_F(ShapeEditor, OverATextureTheTextureSizeIsTheScale)
{
    ShapeWindow window(ShapePath);
    Texture backdrop;
    SaveWedgeOverBackdrop(window, backdrop);
    ASSERT_TRUE(window.saved);
    EXPECT_EQ(window.shape->magX, 64.0f);
    EXPECT_EQ(window.shape->magY, 32.0f);
    EXPECT_TRUE(window.shape->fromTexture);
    EXPECT_EQ(window.shape->texture, &backdrop);
    ExpectNear(window.shape->verticies, {{1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}});
}

// Over a backdrop the texture size is the extents the shape is saved with: typing one is an edit.
TEST_F(ShapeEditor, ATypedTextureSizeMarksTheShapeUnsavedAndIsSaved)
{
    ShapeWindow window(ShapePath);
    Texture backdrop;
    SaveWedgeOverBackdrop(window, backdrop);
    ASSERT_TRUE(window.saved);

    const ImGuiWindow* sidebar = nullptr;
    for (const ImGuiWindow* drawn : GImGui->Windows)
        if (std::string(drawn->Name).find("/Sidebar_") != std::string::npos)
            sidebar = drawn;
    ASSERT_NE(sidebar, nullptr);
    // The width's text field: the label's id, then the first of its two parts.
    const int width = 0;
    const ImGuiID id = ImHashStr("", 0, ImHashData(&width, sizeof width, ImHashStr("Texture Size", 0, sidebar->ID)));
    ASSERT_TRUE(gui.ClickItem(id, Host(window), 700.0f, 500.0f));
    gui.Type("128", Host(window));
    EXPECT_EQ(window.textureSize.x, 128.0f);
    EXPECT_FALSE(window.saved);
    window.Save();
    EXPECT_EQ(window.shape->magX, 128.0f);
}

TEST_F(ShapeEditor, PointsOnTheCentreAloneSaveAsZeroesNotAsUnwritableNumbers)
{
    ShapeWindow window(ShapePath);
    Place(window, {Centre, Centre});
    window.Save();
    ASSERT_TRUE(window.saved);
    EXPECT_EQ(window.shape->magX, 0.0f);
    ExpectNear(window.shape->verticies, {{0.0f, 0.0f}, {0.0f, 0.0f}});
    const nlohmann::json saved = nlohmann::json::parse(File());
    EXPECT_TRUE(saved["Data"]["verticies"]["Data"][0]["Data"]["x"]["Data"].is_number());
}

TEST_F(ShapeEditor, AddedPointsUndoAndRedoButDeleteIsFinal)
{
    ShapeWindow window(ShapePath);
    TestSupport::LogCapture log;
    Place(window, {Wedge[0], Wedge[1]});
    EDITOR::Undo();
    ExpectNear(window.points, {Wedge[0]});
    EDITOR::Redo();
    ExpectNear(window.points, {Wedge[0], Wedge[1]});
    // Each step says what it is.
    for (const char* line : {"[Message]: Action: Add Point", "[Message]: Undo: Add Point", "[Message]: Redo: Add Point"})
        EXPECT_TRUE(log.Contains(line)) << line;

    PressAt(window, Centre, KeyDelete);
    EXPECT_TRUE(window.points.empty());
    EXPECT_EQ(EDITOR::UndoCount(), 2u);
    EDITOR::Undo(); // takes back the second addition, not the delete
    EXPECT_TRUE(window.points.empty());
}

TEST_F(ShapeEditor, KeysActOnlyOnTheFocusedWindowAndUndoNeverReachesAClosedOne)
{
    ShapeWindow window(ShapePath);
    Place(window, {Wedge[0]});
    // Another window takes the focus: A and Delete no longer act on the shape.
    const auto both = [&] {
        Host(window)();
        ImGui::Begin("Elsewhere");
        ImGui::End();
    };
    gui.Frame(both);
    ImGui::GetIO().MousePos = ImVec2(Wedge[1].x, Wedge[1].y);
    gui.Press(KeyA, both);
    gui.Press(KeyDelete, both);
    ExpectNear(window.points, {Wedge[0]});

    window.OnClose();
    EDITOR::Undo();
    EDITOR::Redo();
    ExpectNear(window.points, {Wedge[0]});
}

TEST_F(ShapeEditor, WithoutAShapeAssetPointsAreCollectedButNothingIsSaved)
{
    ShapeWindow window(".\\content\\shapes\\missing.json");
    EXPECT_EQ(window.shape, nullptr);
    Place(window, Wedge);
    EXPECT_EQ(window.points.size(), 3u);
    window.MarkDirty();
    window.Save();
    EXPECT_FALSE(window.saved);
}

TEST_F(ShapeEditor, AShapeSavedAsItOpenedKeepsItsBytesAndItsEntryTheRegisteredName)
{
    // The shipped boulder: two of its vertices lie on the x axis.
    const std::string shipped =
        TestSupport::ReadFile(std::filesystem::path(MARROWFEN_SOURCE_DIR) / "Content" / "Shapes" / "Boulder.json");
    Write("Content/Shapes/Boulder.json", shipped);
    AssetDatabase::Get().AddFile(".\\content\\shapes\\boulder.json");
    ShapeWindow window(".\\content\\shapes\\boulder.json");
    ASSERT_NE(window.shape, nullptr);
    // Its two extents share the one "mag" of the file: one field shows it (in a window of its own,
    // which places the points about its own centre).
    ShapeWindow viewed(".\\content\\shapes\\boulder.json");
    std::istringstream shown(gui.CaptureText([&viewed] { viewed.DoDraw(); }));
    int magFields = 0;
    for (std::string line; std::getline(shown, line);)
        magFields += line.find("mag {") != std::string::npos ? 1 : 0;
    EXPECT_EQ(magFields, 1) << shown.str();
    // A point added and taken back leaves the polygon the window opened with.
    PressAt(window, Centre + glm::vec2(30.0f, 30.0f), KeyA);
    EDITOR::Undo();
    window.Save();
    ASSERT_TRUE(window.saved);
    EXPECT_EQ(TestSupport::ReadFile(Root() / "Content" / "Shapes" / "Boulder.json"), shipped);
    EXPECT_EQ(AssetDatabase::Get().GetTypeString("boulder.json"), "ShapeData");

    // The next start finds the entry as the file has it: nothing to repair.
    AssetDatabase::Get().Save();
    TestSupport::LogCapture log;
    AssetDatabase::Get().Load();
    const auto texts = log.Texts();
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("Asset database: the entry of") != std::string::npos;
    })) << ::testing::PrintToString(texts);
}
