/*
 * Sets up and takes down a renderer test around a session of shipped content, and writes
 * default-made assets into that content for tests that need one.
 */
#include "ShippedEditorFixture.h"

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/WorldView.h"
#include "engine/ecs/Transform.h"
#include "graphics/particles/ParticleEmitter.h"

void ShippedEditorTest::SetUp()
{
    RendererTest::SetUp();
    EDITOR::WorldView::renderPictures = false;
    content.emplace({"Scenes", "Archetypes", "Scripts", "Shaders", "Textures", "RawAssets", "BehaviorTrees", "Shapes"});
    TakeShaders();
}

void ShippedEditorTest::TearDown()
{
    // Undone in reverse order of SetUp: the content goes while the renderer's fixture still
    // stands.
    content.reset();
    // The flag is static, so left off it would carry over into later tests in the same process.
    EDITOR::WorldView::renderPictures = true;
    RendererTest::TearDown();
}

bool WriteSparksEmitter(const TestSupport::ShippedContentSession& content)
{
    ECS::ParticleEmitter sparks;
    // A placeholder, which SaveAsset then replaces with the real emitter.
    TestSupport::WriteFile(content.Path() / "Content" / "Particles" / "Sparks.json", "{}");
    AssetDatabase::Get().AddFile(".\\content\\particles\\sparks.json", "ParticleEmitter");
    return AssetManager::Get().SaveAsset("ParticleEmitter", ".\\content\\particles\\sparks.json", &sparks);
}

bool WriteSpotPreset(const TestSupport::ShippedContentSession& content)
{
    ECS::Transform spot;
    TestSupport::WriteFile(content.Path() / "Content" / "Presets" / "Spot.json", "{}");
    AssetDatabase::Get().AddFile(".\\content\\presets\\spot.json", "Transform");
    return AssetManager::Get().SaveAsset("Transform", ".\\content\\presets\\spot.json", &spot);
}
