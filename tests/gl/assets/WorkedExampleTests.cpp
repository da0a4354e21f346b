/*
 * Writes a small JSON asset to disk, registers it, loads it as a component and checks the members,
 * then saves it over the same file and parses that file to compare each entry with its full form.
 * The file must be registered before it is asked for by its bare name.
 */
#include <filesystem>

#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "gl/graphics/render/RendererTestSupport.h"

using json = nlohmann::json;

// The component asset of the reflected JSON form's worked example: a Graphics whose shader names
// a shader asset by path and whose texture is not given. Saved back it gains every member.
TEST_F(RendererTest, WorkedExampleSavesBackWithEveryMember)
{
    const std::filesystem::path file = WorkingFolder() / "Content" / "Parts" / "Sprite.json";
    std::filesystem::create_directories(file.parent_path());
    TestSupport::WriteFile(file, R"({
    "Data": {
        "layer": { "Data": "Objects", "Name": "layer", "Type": "RenderLayer" },
        "paletteTint": { "Data": 0.5, "Name": "paletteTint", "Type": "float" },
        "shader": { "Data": ".\\Content\\Shaders\\TextureShader.json", "Embedded": false, "Instance": false, "Type": "Shader" }
    },
    "Type": "Graphics"
})");
    AssetDatabase::Get().AddFile(".\\content\\parts\\sprite.json");
    AssetManager& assets = AssetManager::Get();
    auto* sprite = static_cast<ECS::Graphics*>(assets.GetAsset("sprite.json"));
    ASSERT_NE(sprite, nullptr);
    // Comparing pointers shows that the path resolved to the one shared shader asset, not to a
    // copy owned by the component.
    EXPECT_EQ(sprite->shader, assets.GetAsset(".\\content\\shaders\\textureshader.json"));
    EXPECT_EQ(sprite->texture, nullptr);
    EXPECT_EQ(sprite->layer, ECS::RenderLayer::Objects);

    assets.SaveAsset("Graphics", "sprite.json", sprite);
    const json saved = json::parse(TestSupport::ReadFile(file));
    // The parsed document is held in memory, so the file can go before the checks run.
    std::filesystem::remove(file);
    const json& data = saved["Data"];
    EXPECT_EQ(saved["Type"], "Graphics");
    // The path comes back in lower case though the input had capitals, and "Name" appears though
    // the input left it out.
    EXPECT_EQ(data["shader"], (json{{"Data", ".\\content\\shaders\\textureshader.json"}, {"Embedded", false},
                                    {"Instance", false}, {"Name", "shader"}, {"Type", "Shader"}}));
    EXPECT_EQ(data["texture"], (json{{"Data", ""}, {"Embedded", false}, {"Instance", false}, {"Name", "texture"},
                                     {"Type", "Texture"}}));
    EXPECT_EQ(data["layer"], (json{{"Data", "Objects"}, {"Name", "layer"}, {"Type", "RenderLayer"}}));
    // 0.5 is exact in binary, so it survives the trip through float and text and can be compared
    // for equality.
    EXPECT_EQ(data["paletteTint"]["Data"], 0.5);
    EXPECT_EQ(data["color"]["Type"], "vec4");
    EXPECT_EQ(data["color"]["Data"].size(), 4u);
}
