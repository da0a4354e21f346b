#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/System.h"
#include "graphics/text/GlyphAtlas.h"
#include "graphics/text/TextLayout.h"

// Bakes the font into a glyph atlas at start-up and, every frame, lays out every text of the
// active world and draws it into "text_fb", which the next frame's composite lays over the game.
// A frame whose glyphs and drawing state equal the last one's keeps the layer as it is.
// Its GL objects live until the process ends.
class TextSystem : public SystemSingleton<TextSystem>
{
public:
    static constexpr const char* FontPath = "./Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf";
    static constexpr const char* VertexShaderPath = "./Content/RawAssets/shaders/TextShader_Vertex.glsl";
    static constexpr const char* FragmentShaderPath = "./Content/RawAssets/shaders/TextShader_Fragment.glsl";
    static constexpr const char* AtlasImagePath = "fontAtlas.png";
    // The vertex buffer: 100,000 glyphs of six vertices; longer lists are drawn in chunks.
    static constexpr std::size_t BufferBytes = 21600000;

    TextSystem() : SystemSingleton("Text System") {}
    bool Startup() override;
    void Shutdown() override {}
    void Update() override;
    // Clears "text_fb": a new scene starts without the last one's texts.
    void OnSceneSwitch(const std::string& scene);

    const GlyphAtlas& Atlas() const { return atlas; }
    const std::vector<TextVertex>& Vertices() const { return vertices; }
    std::uint32_t VertexCount() const { return vertexCount; }
    // Whether the last frame drew "text_fb" (false: its glyphs were unchanged and the layer kept).
    bool Drew() const { return drew; }

private:
    bool BuildProgram();
    void CreateBuffers();
    bool BakeAtlas();
    void DrawVertices();
    bool LayerKept();

    std::uint32_t program = 0;
    std::uint32_t vertexBuffer = 0;
    std::uint32_t vertexArray = 0;
    std::uint32_t atlasTexture = 0;
    GlyphAtlas atlas;
    glm::mat4 viewProjection{1.0f};
    std::vector<TextVertex> vertices;
    std::uint32_t vertexCount = 0;
    bool drew = false;
    bool followsSwitches = false;
    // What "text_fb" was last drawn from: its glyphs, the GL state they were drawn with, and the
    // layer's write count after the draw (any other bind of it forgets the layer).
    struct Drawn
    {
        bool valid = false;
        std::vector<TextVertex> vertices;
        std::vector<std::int32_t> state;
        std::uint64_t writes = 0;
    } drawn;
};
