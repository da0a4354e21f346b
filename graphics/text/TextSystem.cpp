#include "graphics/text/TextSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "assets/SceneSystem.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/text/Text.h"

namespace
{
    // A missing file gives an empty source, which then fails to compile and is reported so; one
    // that exists and cannot be read is named with the system's reason first.
    std::string ReadSource(const char* stored)
    {
        const auto native = Platform::ContentPath(stored);
        std::error_code error;
        std::optional<std::string> text =
            native ? Platform::ReadTextFile(*native, Platform::FileKind::Text, error) : std::nullopt;
        if (!text && native && !Platform::IsMissing(error))
            LogError("Shader source %s cannot be read: %s", stored, Platform::ReasonNotRead(*native, error).c_str());
        return text.value_or(std::string());
    }

    GLuint CompileShader(GLenum type, const std::string& source)
    {
        const GLuint shader = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // The info log (at most 512 bytes) when compiling failed, else nothing.
    bool Compiled(GLuint shader, std::string& log)
    {
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok)
            return true;
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log = info;
        return false;
    }
}

bool TextSystem::Startup()
{
    // Without the window's context there is nothing to set up (and no GL call may be made).
    if (glfwGetCurrentContext() == nullptr || glad_glGetString == nullptr)
    {
        if (!WindowSystem::Get().NoWindowTold())
            LogError("Text System: no OpenGL context");
        return false;
    }

    // x in [-16/9, 16/9], y and z in [-1, 1]; the view is the identity.
    viewProjection = glm::ortho(-16.0f / 9.0f, 16.0f / 9.0f, -1.0f, 1.0f, -1.0f, 1.0f) * glm::mat4(1.0f);

    glViewport(0, 0, 1920, 1080);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);

    drawn.valid = false; // a new program and atlas: nothing drawn yet is known
    if (!BuildProgram())
        return false;
    CreateBuffers();
    if (!BakeAtlas())
        return false;
    glUseProgram(program);
    if (auto* message = Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage); message && !followsSwitches)
    {
        message->Subscribe(Messaging::Bind(&TextSystem::OnSceneSwitch, this));
        followsSwitches = true;
    }
    return true;
}

void TextSystem::OnSceneSwitch(const std::string&)
{
    if (program == 0 || atlasTexture == 0)
        return;
    // The composite of the new scene's first frame comes before this system draws its texts: the
    // layer would show the last scene's texts over it once more.
    GraphicsSystem& graphics = SystemSingleton<GraphicsSystem>::Get();
    graphics.BindFramebuffer("text_fb");
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    graphics.MarkTargetBlank("text_fb");
    drawn.valid = false;
}

bool TextSystem::BuildProgram()
{
    const GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, ReadSource(VertexShaderPath));
    const GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, ReadSource(FragmentShaderPath));
    std::string log;
    bool ok = true;
    if (!Compiled(vertexShader, log))
    {
        LogError("Vertex Shader Compilation Error: %s", log.c_str());
        ok = false;
    }
    else if (!Compiled(fragmentShader, log))
    {
        LogError("Fragment Shader Compilation Error:  %s", log.c_str());
        ok = false;
    }
    else
    {
        const GLuint linked = glCreateProgram();
        glAttachShader(linked, vertexShader);
        glAttachShader(linked, fragmentShader);
        glLinkProgram(linked);
        GLint status = 0;
        glGetProgramiv(linked, GL_LINK_STATUS, &status);
        if (!status)
        {
            char info[512] = {};
            glGetProgramInfoLog(linked, sizeof info, nullptr, info);
            LogError("Shader Program Linking Error: %s", info);
            glDeleteProgram(linked);
            ok = false;
        }
        else
        {
            if (program != 0)
                glDeleteProgram(program);
            program = linked;
        }
    }
    // The program keeps what it needs; the shader objects go either way.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return ok;
}

void TextSystem::CreateBuffers()
{
    // A second start-up (tests) replaces the objects of the first.
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);

    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(BufferBytes), nullptr, GL_DYNAMIC_DRAW);

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    constexpr GLsizei stride = sizeof(TextVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TextVertex, position)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TextVertex, color)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TextVertex, uv)));
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
}

bool TextSystem::BakeAtlas()
{
    const auto fontPath = Platform::ContentPath(FontPath);
    std::error_code readError = std::make_error_code(std::errc::no_such_file_or_directory);
    const std::vector<unsigned char> font =
        fontPath ? GlyphAtlas::ReadFontFile(*fontPath, readError) : std::vector<unsigned char>();
    // A font that cannot be read is as unusable as one that does not parse; the second line says
    // which file it was and what is wrong with it.
    if (!atlas.Bake(font))
    {
        LogError("stbtt_InitFont() Failed!");
        LogError("Font %s: %s", fontPath ? fontPath->c_str() : FontPath,
                 Platform::IsMissing(readError) ? "the file is missing"
                 : readError                    ? Platform::ReasonNotRead(*fontPath, readError).c_str()
                 : font.empty()                 ? "the file is empty"
                                                : atlas.Problem().c_str());
        return false;
    }
    // Only a picture for people to look at: a failure to write it is named, and the text is drawn all the same.
    atlas.WritePng(AtlasImagePath);

    glDeleteTextures(1, &atlasTexture);
    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::Size, GlyphAtlas::Size, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.Bitmap().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlas.ReleaseBitmap();
    return true;
}

void TextSystem::Update()
{
    if (program == 0 || atlasTexture == 0)
        return; // not started: no GL objects to draw with
    if (WindowSystem::Get().DisplayGone())
        return; // nothing is drawn once the display is gone

    vertices.clear();
    vertexCount = 0;

    EntityManager& world = EntityManager::Active();
    const ECS::View<ECS::Transform, ECS::Text> view(world);
    for (EntityID id : view)
    {
        const auto* transform = view.Get<ECS::Transform>(id);
        const auto* text = view.Get<ECS::Text>(id);
        if (text->text.empty())
            continue;
        const glm::vec2 anchor(transform->globalPosition.x + text->Offset.x,
                               transform->globalPosition.y + text->Offset.y);
        TextLayout::Append(vertices, atlas, text->text, anchor, transform->globalScale.y * text->Size, text->Color);
    }
    vertexCount = static_cast<std::uint32_t>(vertices.size());

    GraphicsSystem& graphics = SystemSingleton<GraphicsSystem>::Get();
    drew = !LayerKept();
    if (!drew)
        return;
    graphics.BindFramebuffer("text_fb");
    glViewport(0, 0, 1920, 1080);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Made current directly: the renderer's cached program is not told (it resets it each frame).
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUniform1i(glGetUniformLocation(program, "uFontAtlasTexture"), 0);
    DrawVertices();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Cleared and nothing drawn: the next frame need not lay the layer over its picture.
    if (vertices.empty())
        graphics.MarkTargetBlank("text_fb");
    drawn.writes = graphics.TargetWrites("text_fb");
    drawn.valid = true;
}

bool TextSystem::LayerKept()
{
    // The state the glyphs are drawn with that this system does not set itself.
    std::vector<std::int32_t> state;
    state.push_back(glIsEnabled(GL_BLEND));
    state.push_back(glIsEnabled(GL_SCISSOR_TEST));
    for (GLenum name : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                        GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA})
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        state.push_back(value);
    }
    // The scissor box matters only where the test is on (the lighting pass leaves its last box).
    GLint box[4] = {};
    if (state[1])
        glGetIntegerv(GL_SCISSOR_BOX, box);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i)
    {
        state.push_back(box[i]);
        state.push_back(mask[i]);
    }
    const bool sameGlyphs =
        drawn.vertices.size() == vertices.size() &&
        (vertices.empty() ||
         std::memcmp(drawn.vertices.data(), vertices.data(), vertices.size() * sizeof(TextVertex)) == 0);
    const GraphicsSystem& graphics = SystemSingleton<GraphicsSystem>::Get();
    // The forced full chain, the reference kept frames are compared with, draws every layer.
    const bool kept = !graphics.forceFullChain && drawn.valid && sameGlyphs && drawn.state == state &&
                      drawn.writes == graphics.TargetWrites("text_fb");
    if (!kept)
    {
        drawn.valid = false;
        drawn.vertices = vertices;
        drawn.state = std::move(state);
    }
    return kept;
}

void TextSystem::DrawVertices()
{
    constexpr std::size_t chunkVertices = BufferBytes / sizeof(TextVertex);
    const GLint matrix = glGetUniformLocation(program, "uViewProjectionMat");
    for (std::size_t first = 0; first < vertices.size(); first += chunkVertices)
    {
        const std::size_t count = std::min(chunkVertices, vertices.size() - first);
        // The matrix is diagonal, so uploading it transposed gives the same matrix.
        glUniformMatrix4fv(matrix, 1, GL_TRUE, glm::value_ptr(viewProjection));
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(TextVertex)), &vertices[first]);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    }
    glBindVertexArray(0);
}
