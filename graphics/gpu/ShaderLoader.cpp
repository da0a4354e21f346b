/*
 * Builds a GL program from the two GLSL files a shader asset names, and writes those names back on
 * save. Load reads both paths, has CompileStage turn each into a shader object, links them and
 * fills the Shader in storage last, so each return of null leaves storage untouched. Unload
 * deletes the program and advances LoadGeneration, which tells code that remembers programs by
 * name to look again.
 */
#include "graphics/gpu/ShaderLoader.h"

#include <optional>

#include <glad/gl.h>
#include <nlohmann/json.hpp>

#include "assets/UnreadKeys.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "graphics/gpu/GLDebug.h"
#include "graphics/gpu/LoadGeneration.h"
#include "graphics/gpu/Shader.h"

namespace
{
    // Only null, {} and [] count as empty. A string or number does not, not even "" or 0, and goes
    // on to the loop that reads the sources.
    bool IsEmpty(const nlohmann::json& value)
    {
        return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
    }
}

void* ShaderLoader::Load(const std::string& name, const nlohmann::json& document, void* storage)
{
    if (!document.contains("Data"))
        return storage;
    UnreadKeys::CheckPlain(name, document, {"vertex", "fragment"});
    const nlohmann::json& data = document["Data"];

    // No GL call may be made without a context: the load fails instead of going on blind.
    if (!GLContextCurrent())
    {
        LogError("Shader %s: no OpenGL context is active", name.c_str());
        return nullptr;
    }
    // Takes an error left by earlier GL work, so that the check after glCreateProgram does not
    // report it as its own.
    GLLoaderCheck();
    const GLuint program = glCreateProgram();
    GLLoaderCheck();

    // Index 0 is the vertex stage and 1 the fragment stage in all four arrays. A stage still 0
    // after the loop was not named or did not compile.
    GLuint stages[2] = {0, 0};
    std::string sources[2];
    const char* properties[2] = {"vertex", "fragment"};
    const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    if (!IsEmpty(data))
    {
        for (int i = 0; i < 2; ++i)
        {
            std::string problem;
            const std::optional<std::string> source =
                JsonReader::TextAt(document, {"Data", properties[i], "Data"}, problem);
            // A source that cannot be read from the document does not end the loop, so one load
            // can log both stages as absent. The checks after linking then fail the asset.
            if (!source)
            {
                LogError("Shader %s: no %s source: %s", name.c_str(), properties[i], problem.c_str());
                continue;
            }
            const std::string& path = *source;
            if (path.empty())
                return nullptr;
            stages[i] = CompileStage(path, types[i]);
            sources[i] = path;
        }
    }

    for (GLuint stage : stages)
    {
        if (stage == 0)
            continue; // attaching nothing is an error of its own
        glAttachShader(program, stage);
        GLLoaderCheck();
    }
    glLinkProgram(program);
    glObjectLabel(GL_PROGRAM, program, -1, name.c_str());

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A program without its fragment stage may still link; a stage that did not compile fails the asset.
    if (linked == GL_TRUE && (stages[0] == 0 || stages[1] == 0))
    {
        LogError("Shader %s is missing a stage", name.c_str());
        return nullptr;
    }
    if (linked != GL_TRUE)
    {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // GL's length counts the closing null byte and is 0 when there is no log; the minimum of 1
        // then gives a buffer that prints as empty text.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        LogError("Shader %s did not link: %s", name.c_str(), log.c_str());
        return nullptr;
    }

    // The linked program keeps working without these names. GL only marks an attached shader for
    // deletion and frees it once the program itself is deleted.
    glDeleteShader(stages[0]);
    GLLoaderCheck();
    glDeleteShader(stages[1]);
    GLLoaderCheck();

    auto* shader = static_cast<Shader*>(storage);
    shader->vertex = stages[0];
    shader->fragment = stages[1];
    shader->program = program;
    shader->vertexSource = sources[0];
    shader->fragmentSource = sources[1];
    return storage;
}

void ShaderLoader::Save(const std::string& name, nlohmann::json& document, void* object)
{
    // The object names mean nothing in a file: the asset is the sources it names.
    (void)name;
    const auto* shader = static_cast<const Shader*>(object);
    // Empty paths are left out: written as "", one would make Load return null, whereas a document
    // without Data makes it return storage.
    if (!shader->vertexSource.empty())
        document["Data"]["vertex"]["Data"] = shader->vertexSource;
    if (!shader->fragmentSource.empty())
        document["Data"]["fragment"]["Data"] = shader->fragmentSource;
}

std::uint32_t ShaderLoader::CompileStage(const std::string& path, std::uint32_t stage)
{
    const GLuint shader = glCreateShader(stage);
    std::string source;
    const auto native = Platform::ContentPath(path);
    // This preset reason is the one logged when ContentPath gives no path, because ReadTextFile is
    // not called then.
    std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (auto text = native ? Platform::ReadTextFile(*native, Platform::FileKind::Text, error) : std::nullopt)
        source = std::move(*text);
    else
        LogError("Shader source %s cannot be read: %s", path.c_str(),
                 native ? Platform::ReasonNotRead(*native, error).c_str() : error.message().c_str());

    const char* text = source.c_str();
    // With the length given, GL takes exactly that many bytes and does not look for a null byte.
    // It copies the text during the call, so source may go away afterwards.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    GLLoaderCheck();
    glCompileShader(shader);
    GLLoaderCheck();
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLLoaderCheck();
    if (compiled == GL_TRUE)
    {
        glObjectLabel(GL_SHADER, shader, -1, path.c_str());
        return shader;
    }
    // The 0 returned below is what Load takes for a missing stage: it is not attached, and the
    // asset fails after the link.
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(static_cast<std::size_t>(std::max(logLength, 1)), '\0');
    glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    LogError("Open GL Error: %s", log.c_str());
    return 0;
}

void ShaderLoader::Unload(void* object)
{
    // A load that failed (no context, a stage that did not compile) made no program to delete.
    const auto program = static_cast<GLuint>(static_cast<Shader*>(object)->program);
    if (program == 0)
        return;
    glDeleteProgram(program);
    LoadGeneration::Advance();
}

std::string ShaderLoader::GetFolderName()
{
    return "Shaders";
}
