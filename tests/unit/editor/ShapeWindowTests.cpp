#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
#include "debug/PropertyInspector.h"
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
    const std::string BoulderPath = ".\\content\\shapes\\boulder.json";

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

        // A wedge placed over a 64 x 64 backdrop and saved.
        void SaveWedgeOverBackdrop(ShapeWindow& window, Texture& backdrop)
        {
            window.view.texture = &backdrop;
            window.textureSize = window.typedSize = glm::vec2(64.0f, 64.0f);
            Place(window, {Centre + glm::vec2(64.0f, -32.0f), Centre, Centre + glm::vec2(64.0f, 0.0f)});
            window.Save();
        }

        std::string File() const { return TestSupport::ReadFile(Root() / "Content" / "Shapes" / "Wedge.json"); }

        // The shipped boulder (mag 24, no texture), opened and placed.
        std::unique_ptr<ShapeWindow> OpenBoulder()
        {
            Write("Content/Shapes/Boulder.json", TestSupport::ReadFile(std::filesystem::path(MARROWFEN_SOURCE_DIR) /
                                                                       "Content" / "Shapes" / "Boulder.json"));
            AssetDatabase::Get().AddFile(BoulderPath);
            AssetManager::Get().ReloadAsset(BoulderPath); // as the file now holds it
            auto window = std::make_unique<ShapeWindow>(BoulderPath);
            gui.Frame(Host(*window));
            return window;
        }
        std::string BoulderFile() const
        {
            return TestSupport::ReadFile(Root() / "Content" / "Shapes" / "Boulder.json");
        }

        static ImGuiID SidebarId()
        {
            for (const ImGuiWindow* drawn : GImGui->Windows)
                if (std::string(drawn->Name).find("/Sidebar_") != std::string::npos)
                    return drawn->ID;
            return 0;
        }
        // The sidebar's "Texture Size": the text field of its width (0) or height (1).
        static ImGuiID TextureSizePart(int part)
        {
            return ImHashStr("", 0, ImHashData(&part, sizeof part, ImHashStr("Texture Size", 0, SidebarId())));
        }
        // Where the inspector draws the shape's property at that place: its ids start there.
        static ImGuiID ShapeProperty(const ShapeWindow& window, int place)
        {
            const void* object = &window.shown;
            const ImGuiID seed = ImHashStr("Default", 0, ImHashData(&object, sizeof object, SidebarId()));
            return ImHashData(&place, sizeof place, seed);
        }
        // Clicks a text field (a number's drag field with Ctrl, which turns it into one) and types,
        // a character a frame or (`byHand` false) all at once.
        void TypeInto(ShapeWindow& window, ImGuiID id, const std::string& text, bool drag, bool byHand = true)
        {
            ImGui::GetIO().KeyCtrl = drag;
            const bool found = gui.ClickItem(id, Host(window), 700.0f, 500.0f);
            ImGui::GetIO().KeyCtrl = false;
            ASSERT_TRUE(found) << text;
            if (byHand)
                gui.TypeByHand(text, Host(window));
            else
                gui.Type(text, Host(window));
        }
        // "mag": the inspector shows the shape's two extents as one field.
        void TypeMag(ShapeWindow& window, const std::string& text, bool byHand = true)
        {
            TypeInto(window, ImHashStr("##VarInput", 0, ShapeProperty(window, 1)), text, true, byHand);
        }
        // A vertex's X or Y (`part` 0 or 1): its closed list entry opened, then its field typed.
        void TypeVertex(ShapeWindow& window, int vertex, int part, const std::string& text, bool byHand = true)
        {
            // The inspector keys each vertex's entry by a key of its own, not by its place.
            const auto& vertices = window.shown.verticies;
            const void* key = reinterpret_cast<const void*>(
                static_cast<std::uintptr_t>(EDITOR::SequenceElementKeys(&vertices, vertices.size())[vertex]));
            const ImGuiID entry = ImHashData(&key, sizeof key, ShapeProperty(window, 0));
            ASSERT_TRUE(gui.ClickItem(ImHashStr("##Element", 0, entry), Host(window), 700.0f, 500.0f));
            const ImGuiID field = ImHashStr(
                "", 0, ImHashData(&part, sizeof part, ImHashStr("##VecName", 0, ImHashStr("##Element", 0, entry))));
            TypeInto(window, field, text, true, byHand);
        }

        TestSupport::HeadlessImGui gui;
    };

    // Whether a logged line holds the text.
    bool ShapeLogHolds(const TestSupport::LogCapture& log, const std::string& text)
    {
        const auto texts = log.Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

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
    // One line, in words, naming the file as its tab does.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Warning]: Wedge.json was not saved: the shape is not convex: its "
                                                    "points must go round it counter-clockwise on the screen, every "
                                                    "corner turning the same way"});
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
    EXPECT_EQ(window.shape->magY, 64.0f);
    EXPECT_TRUE(window.shape->fromTexture);
    EXPECT_EQ(window.shape->texture, &backdrop);
    ExpectNear(window.shape->verticies, {{1.0f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}});
}

// The file keeps one "mag" for both axes: a backdrop drawn wider than high would reopen with the
// shape squeezed, so such a size is never saved, whether typed or set some other way.
TEST_F(ShapeEditor, ATextureSizeTheFileCannotHoldIsNeverSaved)
{
    ShapeWindow window(ShapePath);
    Texture backdrop;
    SaveWedgeOverBackdrop(window, backdrop);
    const std::string before = File();
    for (const glm::vec2 size : {glm::vec2(40.0f, 24.0f), glm::vec2(0.0f, 0.0f), glm::vec2(-8.0f, -8.0f),
                                 glm::vec2(INFINITY, INFINITY)})
    {
        TestSupport::LogCapture log;
        window.textureSize = size;
        window.MarkDirty();
        window.Save();
        EXPECT_FALSE(window.saved) << size.x;
        EXPECT_TRUE(ShapeLogHolds(log, "cannot be kept: the shape's file holds one size for width and height")) << size.x;
        EXPECT_EQ(File(), before) << size.x;
    }
}

// Over a backdrop the texture size is the extents the shape is saved with: typing one is an edit,
// judged when the field is left, since width and height are typed one at a time.
TEST_F(ShapeEditor, ATypedTextureSizeIsSavedWhenTheFileCanHoldItAndRefusedWithAMessageWhenNot)
{
    ShapeWindow window(ShapePath);
    Texture backdrop;
    SaveWedgeOverBackdrop(window, backdrop);
    ASSERT_TRUE(window.saved);

    {
        TestSupport::LogCapture log;
        TypeInto(window, TextureSizePart(0), "40", false); // 40 x 64, the field then left with Enter
        EXPECT_TRUE(ShapeLogHolds(log, "Texture Size 40 x 64 cannot be kept")) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(window.textureSize, glm::vec2(64.0f, 64.0f));
        EXPECT_EQ(window.typedSize, glm::vec2(64.0f, 64.0f));
        EXPECT_TRUE(window.saved);
    }

    // Width, then height: the pair takes effect once both agree.
    TestSupport::LogCapture log;
    ASSERT_TRUE(gui.ClickItem(TextureSizePart(0), Host(window), 700.0f, 500.0f));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    gui.Press(65, Host(window));
    io.KeyCtrl = false;
    io.AddInputCharacter('9');
    gui.Frame(Host(window));
    io.AddInputCharacter('6');
    gui.Frame(Host(window));
    EXPECT_EQ(window.textureSize, glm::vec2(64.0f, 64.0f)) << "half typed";
    gui.Press(258, Host(window)); // Tab, to the height
    gui.Frame(Host(window));
    EXPECT_EQ(window.textureSize, glm::vec2(64.0f, 64.0f)) << "half typed";
    gui.TypeByHand("96", Host(window));
    EXPECT_EQ(window.textureSize, glm::vec2(96.0f, 96.0f));
    EXPECT_FALSE(window.saved);
    EXPECT_FALSE(ShapeLogHolds(log, "cannot be kept")) << ::testing::PrintToString(log.Texts());
    window.Save();
    ASSERT_TRUE(window.saved);
    EXPECT_EQ(nlohmann::json::parse(File())["Data"]["mag"]["Data"], 96.0);
}

// Whatever the sidebar shows of the shape is what Ctrl+S writes: an edit there is made on the canvas,
// so the next save cannot write the old values over it. Without a backdrop the size is the farthest
// point's distance, so "mag" grows the polygon, and "Texture Size" (no part of the file) cannot be typed.
TEST_F(ShapeEditor, AnEditInTheSidebarIsSavedAsTheSidebarShowsIt)
{
    const std::vector<glm::vec2> boulder = {{1.0f, 0.0f},    {0.5f, 0.625f},  {-0.5f, 0.625f},
                                            {-1.0f, 0.0f},   {-0.5f, -0.625f}, {0.5f, -0.625f}};
    struct Case
    {
        const char* name;
        std::function<void(ShapeWindow&)> edit;
        float mag;
        std::vector<glm::vec2> verticies;
    };
    std::vector<glm::vec2> movedX = boulder, movedY = boulder;
    movedX[1].x = 0.25f;
    movedY[4].y = -0.25f;
    const Case cases[] = {
        {"mag 24 to 30", [this](ShapeWindow& w) { TypeMag(w, "30"); }, 30.0f, boulder},
        {"a vertex's X", [this](ShapeWindow& w) { TypeVertex(w, 1, 0, "0.25"); }, 24.0f, movedX},
        {"a vertex's Y", [this](ShapeWindow& w) { TypeVertex(w, 4, 1, "-0.25"); }, 24.0f, movedY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EDITOR::ClearHistory();
        const std::unique_ptr<ShapeWindow> window = OpenBoulder();
        ASSERT_TRUE(window->saved);
        c.edit(*window);
        EXPECT_FALSE(window->saved);
        gui.Frame(Host(*window));
        const ECS::ShapeData shown = window->shown;
        EXPECT_NEAR(shown.magX, c.mag, 1e-3f);
        ExpectNear(shown.verticies, c.verticies);

        window->Save();
        ASSERT_TRUE(window->saved);
        const nlohmann::json file = nlohmann::json::parse(BoulderFile());
        EXPECT_NEAR(file["Data"]["mag"]["Data"].get<float>(), shown.magX, 1e-4f);
        const auto& saved = file["Data"]["verticies"]["Data"];
        ASSERT_EQ(saved.size(), shown.verticies.size());
        for (std::size_t i = 0; i < saved.size(); ++i)
        {
            EXPECT_EQ(saved[i]["Data"]["x"]["Data"].get<float>(), shown.verticies[i].x) << i;
            EXPECT_EQ(saved[i]["Data"]["y"]["Data"].get<float>(), shown.verticies[i].y) << i;
        }
        // Reopened, the canvas has the shape the sidebar showed.
        AssetManager::Get().ReloadAsset(BoulderPath);
        ShapeWindow reopened(BoulderPath);
        gui.Frame(Host(reopened));
        ExpectNear(reopened.shown.verticies, c.verticies);
        EXPECT_NEAR(reopened.shown.magX, c.mag, 1e-3f);
    }

    // Without a texture, the texture size field is shown greyed and takes no typing; with one, it does.
    const std::unique_ptr<ShapeWindow> window = OpenBoulder();
    ASSERT_TRUE(gui.ClickItem(TextureSizePart(0), Host(*window), 700.0f, 500.0f));
    EXPECT_NE(ImGui::GetActiveID(), TextureSizePart(0));
    gui.TypeByHand("40", Host(*window));
    EXPECT_EQ(window->textureSize, glm::vec2(24.0f, 24.0f));
    EXPECT_TRUE(window->saved);
    Texture backdrop;
    window->view.texture = &backdrop;
    ASSERT_TRUE(gui.ClickItem(TextureSizePart(0), Host(*window), 700.0f, 500.0f));
    EXPECT_EQ(ImGui::GetActiveID(), TextureSizePart(0));
}

// What the sidebar cannot turn into a drawable shape is refused with a message, the canvas unchanged.
TEST_F(ShapeEditor, ASidebarValueTheCanvasCannotDrawIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(ShapeWindow&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"mag 0", [this](ShapeWindow& w) { TypeMag(w, "0", false); }, "mag 0 cannot be kept"},
        {"mag below 0", [this](ShapeWindow& w) { TypeMag(w, "-3", false); }, "mag -3 cannot be kept"},
        {"a vertex too far to draw", [this](ShapeWindow& w) { TypeVertex(w, 0, 0, "1e38", false); },
         "a vertex that large cannot be drawn"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ShapeWindow> window = OpenBoulder();
        const std::vector<glm::vec2> before = window->points;
        TestSupport::LogCapture log;
        c.edit(*window);
        EXPECT_TRUE(ShapeLogHolds(log, c.message)) << ::testing::PrintToString(log.Texts());
        ExpectNear(window->points, before);
        EXPECT_TRUE(window->saved);
        const auto texts = log.Texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& line) { return line.find(c.message) != std::string::npos; }),
                  1);
    }

    // A value refused on the way to one that is kept ("0" of "0.5") is no refusal.
    const std::unique_ptr<ShapeWindow> window = OpenBoulder();
    TestSupport::LogCapture log;
    TypeMag(*window, "0.5");
    gui.Frame(Host(*window));
    EXPECT_NEAR(window->shown.magX, 0.5f, 1e-5f);
    EXPECT_FALSE(ShapeLogHolds(log, "cannot be kept")) << ::testing::PrintToString(log.Texts());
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

// Every edit the sidebar makes is one undo step of this window, as a point placed on the canvas is:
// Ctrl+Z right after it takes back that edit (and names this window), never an older one of
// another document; Ctrl+Y does it again.
TEST_F(ShapeEditor, EverySidebarEditIsOneUndoStepOfItsWindow)
{
    Texture backdrop;
    struct Case
    {
        const char* name;
        std::function<void(ShapeWindow&)> edit;
        bool overBackdrop = false;
    };
    const Case cases[] = {
        {"mag typed", [this](ShapeWindow& w) { TypeMag(w, "20"); }},
        {"a vertex's X typed", [this](ShapeWindow& w) { TypeVertex(w, 1, 0, "0.25"); }},
        {"a vertex removed with its X",
         [this](ShapeWindow& w)
         {
             const auto& vertices = w.shown.verticies;
             const void* key = reinterpret_cast<const void*>(
                 static_cast<std::uintptr_t>(EDITOR::SequenceElementKeys(&vertices, vertices.size())[2]));
             ASSERT_TRUE(gui.ClickItem(ImHashStr("X", 0, ImHashData(&key, sizeof key, ShapeProperty(w, 0))), Host(w),
                                       700.0f, 500.0f));
         }},
        {"a texture size typed over a backdrop",
         [&](ShapeWindow& w)
         {
             // The width, Tab, the height: the pair is one value.
             ASSERT_TRUE(gui.ClickItem(TextureSizePart(0), Host(w), 700.0f, 500.0f));
             ImGui::GetIO().KeyCtrl = true;
             gui.Press(65, Host(w));
             ImGui::GetIO().KeyCtrl = false;
             for (const char c : {'4', '0'})
             {
                 ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
                 gui.Frame(Host(w));
             }
             gui.Press(258, Host(w));
             gui.TypeByHand("40", Host(w));
             ASSERT_EQ(w.textureSize, glm::vec2(40.0f, 40.0f));
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EDITOR::ClearHistory();
        const std::unique_ptr<ShapeWindow> window = OpenBoulder();
        if (c.overBackdrop)
            window->view.texture = &backdrop; // set by hand: no step
        gui.Frame(Host(*window));
        // Another document's step comes first.
        EDITOR::RecordAction({"Modify Transform", [] {}, [] { FAIL() << "another document's step was undone"; }});
        const ECS::ShapeData before = window->Written();
        const glm::vec2 sizeBefore = window->textureSize;
        c.edit(*window);
        gui.Frame(Host(*window));
        const ECS::ShapeData after = window->Written();
        const glm::vec2 sizeAfter = window->textureSize;
        ASSERT_TRUE(after.magX != before.magX || after.verticies != before.verticies || sizeAfter != sizeBefore);
        EXPECT_EQ(EDITOR::UndoCount(), 2u) << "one step for the edit";
        window->saved = true;

        EXPECT_EQ(EDITOR::Undo(), window.get());
        gui.Frame(Host(*window));
        EXPECT_EQ(window->Written().magX, before.magX);
        ExpectNear(window->Written().verticies, before.verticies);
        EXPECT_EQ(window->textureSize, sizeBefore);
        EXPECT_FALSE(window->saved) << "undone, the shape differs from what was saved";

        EXPECT_EQ(EDITOR::Redo(), window.get());
        gui.Frame(Host(*window));
        EXPECT_EQ(window->Written().magX, after.magX);
        ExpectNear(window->Written().verticies, after.verticies);
        EXPECT_EQ(window->textureSize, sizeAfter);
        EXPECT_EQ(EDITOR::UndoCount(), 2u);
    }
    EDITOR::ClearHistory();
}

TEST_F(ShapeEditor, KeysActOnlyOnTheFocusedWindowAndUndoNeverReachesAClosedOne)
{
    ShapeWindow window(ShapePath);
    Place(window, {Wedge[0]});
    // Ctrl+A is a chord meant for something else: no point under the mouse.
    ImGui::GetIO().KeyCtrl = true;
    PressAt(window, Wedge[1], KeyA);
    ImGui::GetIO().KeyCtrl = false;
    ExpectNear(window.points, {Wedge[0]});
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
