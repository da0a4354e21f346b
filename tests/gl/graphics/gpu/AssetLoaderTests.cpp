/*
 * Runs the shader and texture loaders against a real GL context and checks what they leave in GL,
 * in the log and in the asset object. Most tests write small sources or images into a temporary
 * folder, build the JSON document that points at them, call Load and read the result back through
 * GL queries. Load answers with the object it was given on success and null on failure, so the
 * tests compare pointers. The last test switches contexts, and has to put the shared one back for
 * the tests after it.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include "assets/Texture.h"
#include "engine/LogSystem.h"
#include "engine/platform/FileRead.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "graphics/gpu/Shader.h"
#include "graphics/gpu/ShaderLoader.h"
#include "graphics/gpu/TextureLoader.h"
#include "support/GlContext.h"
#include "support/NotAFile.h"
#include "support/TestSupport.h"

using nlohmann::json;
using TestSupport::LogCapture;

namespace AssetLoaderTestsLocal
{
    // Loaders open paths relative to the working folder.
    class AssetLoaders : public GlFolderTest
    {
    protected:
        json ShaderDocument(const std::string& vertex, const std::string& fragment)
        {
            // The innermost Data members hold paths of source files, not GLSL text; Load opens
            // those files itself.
            return {{"Type", "Shader"}, {"Data", {{"vertex", {{"Data", vertex}}}, {"fragment", {{"Data", fragment}}}}}};
        }

        static bool LogHas(const LogCapture& log, const std::string& prefix)
        {
            // rfind from position 0 can match only at the very start, which makes this a
            // starts-with test.
            for (const auto& text : log.Texts())
                if (text.rfind(prefix, 0) == 0)
                    return true;
            return false;
        }

        // gtest builds a new fixture for each test, so neither loader carries member state from
        // one test to the next.
        ShaderLoader shaders;
        TextureLoader textures;
    };

    constexpr const char* VertexSource = "#version 450 core\nlayout(location = 0) in vec2 p;\n"
                                         "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    constexpr const char* FragmentSource = "#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
}
using namespace AssetLoaderTestsLocal;

TEST_F(AssetLoaders, EveryShippedShaderAssetLinks)
{
    // The relative directory walk below needs the source tree as working folder, not the test's
    // temporary one.
    std::filesystem::current_path(MARROWFEN_SOURCE_DIR);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("Content/Shaders"))
    {
        SCOPED_TRACE(entry.path().string());
        LogCapture log;
        Shader shader;
        const json document = json::parse(TestSupport::ReadFile(entry.path()));
        ASSERT_EQ(shaders.Load(entry.path().filename().string(), document, &shader), &shader);
        EXPECT_NE(shader.program, 0u);
        EXPECT_TRUE(glIsProgram(static_cast<GLuint>(shader.program)));
        // The streamed message is evaluated only on failure, and then at least one text was
        // logged, so front() has an element.
        EXPECT_FALSE(LogHas(log, "[Error]")) << log.Texts().front();
        // The program is expected to be labelled with the name passed to Load, here the asset's
        // file name.
        char label[128] = {};
        glGetObjectLabel(GL_PROGRAM, static_cast<GLuint>(shader.program), sizeof(label), nullptr, label);
        EXPECT_EQ(std::string(label), entry.path().filename().string());
        shaders.Unload(&shader);
        ++count;
    }
    // Without a lower bound an empty folder would pass, since none of the checks in the loop would
    // run.
    EXPECT_GE(count, 12);
}

TEST_F(AssetLoaders, ShaderFailuresReturnNull)
{
    TestSupport::WriteFile(dir.Path() / "good.vert", VertexSource);
    TestSupport::WriteFile(dir.Path() / "good.frag", FragmentSource);
    // This file can be read but not compiled, which separates a compile failure from the
    // unreadable source tested further down.
    TestSupport::WriteFile(dir.Path() / "bad.frag", "#version 450 core\nvoid main() { this is not glsl }\n");
    Shader shader;

    {
        LogCapture log;
        EXPECT_EQ(shaders.Load("bad", ShaderDocument("good.vert", "bad.frag"), &shader), nullptr);
        // Only the prefix is compared, because the compiler's own words differ between drivers.
        EXPECT_TRUE(LogHas(log, "[Error]: Open GL Error: ")) << "compiler log expected";
    }
    EXPECT_EQ(shaders.Load("empty data", json{{"Type", "Shader"}, {"Data", json::object()}}, &shader), nullptr);
    EXPECT_EQ(shaders.Load("empty path", ShaderDocument("", "good.frag"), &shader), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(shaders.Load("missing", ShaderDocument("good.vert", "none.frag"), &shader), nullptr);
        EXPECT_TRUE(LogHas(log, "[Error]: Shader source none.frag cannot be read"));
    }
    json numberPath = ShaderDocument("good.vert", "good.frag");
    // The member is present but of the wrong type, a different case from the empty path above.
    numberPath["Data"]["vertex"]["Data"] = 5;
    {
        // Named with its member, as every reader names one, not in the JSON library's words.
        LogCapture log;
        EXPECT_EQ(shaders.Load("number", numberPath, &shader), nullptr);
        EXPECT_TRUE(LogHas(log, "[Error]: Shader number: no vertex source: Data.vertex.Data: 5 stands where a text "
                                "belongs"));
    }
    // All five failed loads were given this same object, so one check shows that none left a
    // program in it. It has to come before the good load, which sets the field.
    EXPECT_EQ(shader.program, 0u);

    // No "Data": the default object comes back untouched.
    EXPECT_EQ(shaders.Load("no data", json{{"Type", "Shader"}}, &shader), &shader);
    ASSERT_EQ(shaders.Load("good", ShaderDocument("good.vert", "good.frag"), &shader), &shader);
    EXPECT_NE(shader.vertex, 0u);
    GLint deleted = GL_FALSE; // flagged for deletion once linked; it goes with the program
    // GL keeps a shader flagged for deletion while it is attached to a program, so it can still be
    // queried. If it were already gone, the query would raise an error and leave GL_FALSE in
    // place.
    glGetShaderiv(static_cast<GLuint>(shader.vertex), GL_DELETE_STATUS, &deleted);
    EXPECT_EQ(deleted, GL_TRUE);
}

// A shader's source is read by the rule every file read whole goes by: what is no regular file of a
// sane size (a FIFO is not waited on, /dev/zero not read for ever) is named with the reason and left.
TEST_F(AssetLoaders, AShaderSourceThatIsNoFileIsNamedWithItsReason)
{
    // The vertex source is good, so a failure can come only from the fragment path.
    TestSupport::WriteFile(dir.Path() / "good.vert", VertexSource);
    for (const TestSupport::NotAFile what : TestSupport::EveryNotAFile)
    {
        SCOPED_TRACE(TestSupport::Describe(what));
        const std::filesystem::path source = dir.Path() / "odd.frag";
        // The size limit for text files goes both to the call that sets up the odd source and to
        // the check after the load, so the two agree on the size meant.
        const std::uintmax_t most = Platform::MostBytes(Platform::FileKind::Text);
        TestSupport::PutInPlace(what, source, most);
        Shader shader;
        {
            const TestSupport::ReadGuard guard({source});
            LogCapture log;
            EXPECT_EQ(shaders.Load("odd", ShaderDocument("good.vert", "odd.frag"), &shader), nullptr);
            EXPECT_TRUE(LogHas(log, "[Error]: Shader source odd.frag cannot be read: " + TestSupport::ReasonOf(what)))
                << ::testing::PrintToString(log.Texts());
        }
        TestSupport::ExpectStillInPlace(what, source, most);
    }
}

TEST_F(AssetLoaders, TextureFromThreeChannelPng)
{
    // Two rows of three RGB pixels: red, green and blue, then three distinct dark colours, so
    // swapped rows, columns or channels would show.
    const unsigned char rgb[2 * 3 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // The last argument is the row stride: 3 pixels x 3 bytes = 9.
    ASSERT_TRUE(stbi_write_png((dir.Path() / "three.png").c_str(), 3, 2, 3, rgb, 9));
    json document;
    textures.Import("three.png", document);
    // Import records just the path; the pixels are read when Load runs.
    EXPECT_EQ(document, (json{{"Type", "Texture"}, {"Data", {{"tex", {{"Data", "three.png"}}}}}}));

    Texture texture;
    ASSERT_EQ(textures.Load("three", document, &texture), &texture);
    int width = 0, height = 0;
    const auto pixels = TestSupport::ReadTexture(static_cast<GLuint>(texture.tex), width, height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // First image row first, alpha added.
    EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 8), (std::vector<int>{255, 0, 0, 255, 0, 255, 0, 255}));
    // Offset 12 is the second row, 3 pixels x 4 bytes in. An RGB row of 9 bytes is no multiple of
    // GL's default unpack alignment of 4: uploaded as it is under that default, the second row
    // would start at byte 12 of the source and give 40, 50, 60 here.
    EXPECT_EQ(std::vector<int>(pixels.begin() + 12, pixels.begin() + 16), (std::vector<int>{10, 20, 30, 255}));

    // glGetTexParameteriv reads from the bound texture, so it is bound for the queries and
    // released after them.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture.tex));
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    char label[64] = {};
    glGetObjectLabel(GL_TEXTURE, static_cast<GLuint>(texture.tex), sizeof(label), nullptr, label);
    // The label is the image's path from the document, not the name "three" passed to Load.
    EXPECT_STREQ(label, "three.png");

    // Copied before Unload, which may change the field: glIsTexture(0) is false anyway and would
    // prove nothing about the deletion.
    const GLuint name = static_cast<GLuint>(texture.tex);
    textures.Unload(&texture);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(AssetLoaders, MissingOrBrokenImageGivesAnEmptyTexture)
{
    // Begins like a PNG, so this file opens and fails in decoding, while missing.png fails at
    // opening.
    TestSupport::WriteFile(dir.Path() / "broken.png", "\x89PNG not really");
    for (const char* path : {"missing.png", "broken.png"})
    {
        SCOPED_TRACE(path);
        LogCapture log;
        Texture texture;
        json document;
        textures.Import(path, document);
        ASSERT_EQ(textures.Load(path, document, &texture), &texture);
        // Starting at -1 shows that the zeros expected below were written by the read-back.
        int width = -1, height = -1;
        TestSupport::ReadTexture(static_cast<GLuint>(texture.tex), width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(LogHas(log, std::string("[Error]: Texture image ") + path));
        EXPECT_FALSE(LogHas(log, "[Error]: OpenGL - Error"));
        textures.Unload(&texture);
    }
    Texture texture;
    // An unreadable image still loads as an empty texture, but a document that names no image at
    // all is a failure.
    EXPECT_EQ(textures.Load("no tex", json{{"Type", "Texture"}, {"Data", json::object()}}, &texture), nullptr);
}

// A texture load needs the context and says it has one once per context, not once per texture (the
// editor's start loads twenty-odd icons).
TEST_F(AssetLoaders, TheContextIsReportedOncePerContextNotPerTexture)
{
    const unsigned char rgba[4] = {1, 2, 3, 255};
    ASSERT_TRUE(stbi_write_png((dir.Path() / "dot.png").c_str(), 1, 1, 4, rgba, 4));
    json document;
    textures.Import("dot.png", document);
    GLFWwindow* const shared = TestSupport::GlContext::Get();
    ASSERT_NE(shared, nullptr);

    // A context of its own, so what an earlier test loaded does not count.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // The last null means no sharing of objects with another context, so textures loaded while
    // this one is current belong to it alone.
    GLFWwindow* const own = glfwCreateWindow(16, 16, "second context", nullptr, nullptr);
    // Hints persist in GLFW, so they are reset before a later window could inherit them.
    glfwDefaultWindowHints();
    ASSERT_NE(own, nullptr);
    glfwMakeContextCurrent(own);
    const auto announcements = [](const LogCapture& log)
    {
        const std::vector<std::string> texts = log.Texts();
        return std::count(texts.begin(), texts.end(), std::string("[Message]: OpenGL context is active"));
    };
    {
        LogCapture log;
        std::vector<Texture> loaded(3);
        for (Texture& texture : loaded)
        {
            // As the asset manager's "Loaded:" lines do: the log folds only a line equal to the one before.
            LogMessage("Loading a texture");
            ASSERT_EQ(textures.Load("dot", document, &texture), &texture);
        }
        // Three loads in a context not used before: the first announces it, the other two stay
        // silent.
        EXPECT_EQ(announcements(log), 1);
        // Unloaded while their own context is still current; texture names are numbers per
        // context, and deleting them under the shared one could hit unrelated textures.
        for (Texture& texture : loaded)
            textures.Unload(&texture);
    }
    // The shared context is made current first, since destroying the window whose context is
    // current would leave none for the code below and later tests.
    glfwMakeContextCurrent(shared);
    glfwDestroyWindow(own);
    {
        LogCapture log;
        std::vector<Texture> loaded(2);
        for (Texture& texture : loaded)
        {
            LogMessage("Loading a texture");
            ASSERT_EQ(textures.Load("dot", document, &texture), &texture);
        }
        // Both 0 and 1 are right here: the shared context may or may not have been announced
        // before, depending on which tests ran earlier and on how the loader treats a return to
        // it.
        EXPECT_LE(announcements(log), 1);
        for (Texture& texture : loaded)
            textures.Unload(&texture);
    }
}
