/*
 * Drives the particle editor and its details window through a headless ImGui and checks what their
 * buttons, fields and saves do to the loaded emitter. The fixture writes small content files,
 * starts the assets and makes its own editor the active one before a test opens a window. Clicks
 * and typing reach widgets by ImGui id over drawn frames, while simulation time moves only where a
 * test calls Advance. The windows work on the shared asset itself, so a test can read the result
 * straight from the emitter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <glm/vec4.hpp>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "editor/Editor.h"
#include "editor/EmitterDetails.h"
#include "editor/ParticleEditor.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/particles/ParticleEmitter.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using EDITOR::ParticleEditor;

namespace ParticleEditorTestsLocal
{
    const std::string SparksPath = ".\\content\\particles\\sparks.json";
    const std::string BurstPath = ".\\content\\particles\\burst.json";

    class ParticlePreview : public ::testing::Test, public AssetTests::ContentFixture
    {
    protected:
        // The body runs after the base classes and members are built, so the content files can be
        // written first and the address of editor is already valid when it becomes the active one.
        ParticlePreview()
        {
            Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
            Write("Content/Particles/Sparks.json", R"({"Type":"ParticleEmitter","Data":{}})");
            // The rate of 12 is the particle count that the burst test expects from one Play.
            Write("Content/Particles/Burst.json",
                  R"({"Type":"ParticleEmitter","Data":{"burst":{"Type":"bool","Data":true},)"
                  R"("emissionRate":{"Type":"float","Data":12.0}}})");
            Write("Content/Particles/NotAnEmitter.json", R"({"Type":"ShapeData","Data":{}})");
            StartAssets();
            EDITOR::Editor::SetActive(&editor);
        }
        ~ParticlePreview() override
        {
            // The active pointer is cleared here because this body runs before the editor member
            // is destroyed. The background colour outlives every window, so a test that changed it
            // would otherwise pass it on to the next test.
            EDITOR::Editor::SetActive(nullptr);
            ParticleEditor::BackgroundColor() = DefaultBackground;
        }

        std::function<void()> Host(ParticleEditor& window)
        {
            // The window is captured by reference and must outlive the returned function.
            return [&window] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
                ImGui::Begin(window.name.c_str());
                window.DrawControls();
                ImGui::End();
            };
        }

        // Clicks a button of the "Controls" region.
        void Click(ParticleEditor& window, const char* label)
        {
            // One frame has to be drawn first, because the "Controls" child window is only in
            // ImGui's window list after it has begun once. ImGui builds a child's name from its
            // parent's name, a slash, its own name and an id, hence the search for a part of the
            // name. With no match the id stays 0.
            gui.Frame(Host(window));
            ImGuiID id = 0;
            for (ImGuiWindow* drawn : GImGui->Windows)
                if (std::string(drawn->Name).find("/Controls_") != std::string::npos)
                    id = drawn->GetID(label);
            // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
            ASSERT_TRUE(gui.ClickItem(id, Host(window), 400.0f, 300.0f)) << label;
        }

        std::string Shown(ParticleEditor& window)
        {
            return gui.CaptureText([&window] { window.DrawControls(); });
        }

        static inline const glm::vec4 DefaultBackground{0.1f, 1.0f, 1.0f, 1.0f};
        EDITOR::Editor editor;
        TestSupport::HeadlessImGui gui;
    };
}
using namespace ParticleEditorTestsLocal;

TEST_F(ParticlePreview, PlayPauseAndStopDriveTheLoadedEmitterItself)
{
    ParticleEditor window(SparksPath);
    ECS::ParticleEmitter* emitter = window.Emitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter, AssetManager::Get().GetAsset(SparksPath)) << "the asset is shared, not copied";
    ECS::Transform& transform = *window.EmitterTransform();

    // Starting from Stop gives Play a known state to change: not emitting and paused.
    Click(window, "Stop");
    EXPECT_FALSE(emitter->isEmitting);
    EXPECT_TRUE(emitter->isPaused);

    Click(window, "Play");
    EXPECT_TRUE(emitter->isEmitting);
    EXPECT_FALSE(emitter->isPaused);
    EXPECT_EQ(emitter->elapsedTime, 0.0f);
    // Time is passed by hand, so the amounts are exact: this half second counts, and the one after
    // Pause must not. A pause that counted would leave 1.0 instead of 0.5.
    emitter->Advance(transform, 0.5f);
    EXPECT_GT(emitter->particleCount, 0u);

    Click(window, "Pause");
    EXPECT_TRUE(emitter->isPaused);
    emitter->Advance(transform, 0.5f);
    Click(window, "Unpause");
    EXPECT_FALSE(emitter->isPaused);
    EXPECT_FLOAT_EQ(emitter->elapsedTime, 0.5f) << "paused time does not count";

    Click(window, "Stop");
    EXPECT_EQ(emitter->particleCount, 0u);
    const std::string shown = Shown(window);
    // The file of this emitter has empty Data, so 256 and 5 are the emitter's own defaults.
    EXPECT_NE(shown.find("Particle Count: 0/256"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Lifetime: 0.000000/5.000000"), std::string::npos) << shown;
}

TEST_F(ParticlePreview, PlayOnABurstEmitterSpawnsTheWholeBurstAtOnce)
{
    ParticleEditor window(BurstPath);
    ASSERT_NE(window.Emitter(), nullptr);
    // Stop empties the emitter, so the 12 particles counted below come from Play alone.
    Click(window, "Stop");
    Click(window, "Play");
    EXPECT_EQ(window.Emitter()->particleCount, 12u);
    EXPECT_FALSE(window.Emitter()->isEmitting);
}

TEST_F(ParticlePreview, TheBackdropFollowsTheSharedBackgroundColour)
{
    const auto backdrop = [](ParticleEditor& window) {
        return window.view.scene.entities.at(ParticleEditor::BackdropIndex).GetComponent<ECS::Graphics>()->color;
    };
    ParticleEditor first(SparksPath);
    ASSERT_EQ(first.view.scene.entities.size(), 3u);
    EXPECT_EQ(backdrop(first), DefaultBackground);

    // What the "BG Color" editor writes, shown on the same frame and kept for the next editor.
    const glm::vec4 chosen(0.5f, 0.25f, 0.75f, 1.0f);
    ParticleEditor::BackgroundColor() = chosen;
    // An open window takes up a changed colour when it is drawn, so it needs this frame; the
    // second window below has the colour from its construction.
    gui.Frame(Host(first));
    EXPECT_EQ(backdrop(first), chosen);
    ParticleEditor second(BurstPath);
    EXPECT_EQ(backdrop(second), chosen);
}

TEST_F(ParticlePreview, SavingWritesTheEmitterAndClosingReleasesIt)
{
    auto window = std::make_shared<ParticleEditor>(SparksPath);
    EDITOR::EmitterDetails details(window);
    EXPECT_EQ(details.name, "EmitterDetails##" + SparksPath);
    // The details window adds no entry of its own: the list holds the one path, and OnClose takes
    // it out again.
    EXPECT_EQ(editor.preferences.OpenAssets, std::vector<std::string>{SparksPath});

    // An edit in the details window is written when that window is saved, and both show saved.
    window->Emitter()->duration = 2.0f;
    // The duration was set directly and not through a field, so both windows are marked by hand.
    // Saving just the details window must then clear both flags.
    details.MarkDirty();
    window->MarkDirty();
    details.Save();
    EXPECT_TRUE(details.saved);
    EXPECT_TRUE(window->saved);
    const nlohmann::json file = nlohmann::json::parse(TestSupport::ReadFile(Root() / "Content/Particles/Sparks.json"));
    EXPECT_EQ(file["Type"], "ParticleEmitter");
    EXPECT_FLOAT_EQ(file["Data"]["duration"]["Data"].get<float>(), 2.0f);

    // The burst puts live particles in the emitter, so the zero after OnClose is the work of
    // closing.
    window->Emitter()->Burst(*window->EmitterTransform());
    window->OnClose();
    EXPECT_EQ(window->Emitter()->particleCount, 0u);
    EXPECT_TRUE(editor.preferences.OpenAssets.empty());
}

TEST_F(ParticlePreview, WithoutAnEmitterThePreviewStaysEmptyAndNothingIsSaved)
{
    // The first path has no file; the second has one, but of another type. Both must give a null
    // emitter, and both windows must still draw.
    for (const std::string path : {".\\content\\particles\\missing.json", ".\\content\\particles\\notanemitter.json"})
    {
        const auto held = std::make_shared<ParticleEditor>(path);
        ParticleEditor& window = *held;
        EDITOR::EmitterDetails details(held);
        EXPECT_TRUE(window.view.scene.entities.empty()) << path;
        EXPECT_EQ(window.Emitter(), nullptr);
        gui.Frame([&] {
            ImGui::Begin("Host");
            window.DrawControls();
            details.DoDraw();
            ImGui::End();
        });
        // Without this mark a flag that was already true could not be told from one that Save had
        // set.
        window.MarkDirty();
        window.Save();
        EXPECT_FALSE(window.saved) << path;
    }
}

// A lifetime, a rate or a size that the emitter cannot run is refused as it is typed (a number
// past the float range as well: it would be an infinity); the field keeps its value. A maximum
// lowered below the live count holds at once, and the count says so.
TEST_F(ParticlePreview, TheDetailsRefuseWhatTheEmitterCannotRun)
{
    auto window = std::make_shared<ParticleEditor>(SparksPath);
    EDITOR::EmitterDetails details(window);
    ECS::ParticleEmitter* emitter = window->Emitter();
    ASSERT_NE(emitter, nullptr);
    const auto host = [&details] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(700.0f, 1000.0f));
        ImGui::Begin(details.name.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
        details.DoDraw();
        ImGui::End();
    };
    // The path of a field's id as the inspector pushes it: the emitter, its group, the property's
    // place, then the range's own "Default" group and place (min 0, max 1).
    const auto field = [&](const void* member, const char* group, int property, int inner)
    {
        // The window's name seeds the chain and each hash seeds the next, so the order must match
        // the order in which the ids are pushed. Pointers and ints are hashed by their bytes:
        // passing the address of emitter hashes the pointer it holds.
        ImGuiID seed = ImHashStr(details.name.c_str(), 0, 0);
        seed = ImHashData(&emitter, sizeof(emitter), seed);
        seed = ImHashStr(group, 0, seed);
        seed = ImHashData(&property, sizeof(property), seed);
        seed = ImHashData(&member, sizeof(member), seed);
        seed = ImHashStr("Default", 0, seed);
        seed = ImHashData(&inner, sizeof(inner), seed);
        return ImHashStr("##VarInput", 0, seed);
    };
    const auto type = [&](ImGuiID id, const char* text)
    {
        ImGui::GetIO().KeyCtrl = true; // Ctrl+click turns the drag field into a text field
        const bool found = gui.ClickItem(id, host);
        // Ctrl is released before typing, so that the characters are not taken as shortcuts.
        ImGui::GetIO().KeyCtrl = false;
        gui.Type(text, host);
        return found;
    };
    gui.Frame(host);
    const ImGuiID lifetimeMin = field(&emitter->particleLifetime, "Default", 5, 0);
    // -1 is a plain negative number; -1e40 lies beyond the float range, which ends near 3.4e38.
    for (const char* typed : {"-1", "-1e40"})
    {
        ASSERT_TRUE(type(lifetimeMin, typed)) << typed;
        EXPECT_EQ(emitter->particleLifetime.min, 5.0f) << typed;
        EXPECT_TRUE(details.saved) << typed;
    }
    // An accepted value proves that the id reaches the field, so the refusals above were not just
    // typing that went nowhere.
    ASSERT_TRUE(type(lifetimeMin, "2"));
    EXPECT_EQ(emitter->particleLifetime.min, 2.0f);
    EXPECT_FALSE(details.saved);

    emitter->emissionRate = 30.0f;
    emitter->Burst(*window->EmitterTransform());
    ASSERT_EQ(emitter->particleCount, 30u);
    emitter->maxParticleCount = 10; // as the field writes it
    // A step of zero seconds applies the new maximum without ageing a particle: 30 live particles
    // become 10.
    emitter->Advance(*window->EmitterTransform(), 0.0f);
    EXPECT_EQ(emitter->particleCount, 10u);
    const std::string shown = Shown(*window);
    EXPECT_NE(shown.find("Particle Count: 10/10"), std::string::npos) << shown;
}
