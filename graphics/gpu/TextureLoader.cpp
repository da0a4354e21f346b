/*
 * Turns an image file into a GL texture, and writes the image's path back when the asset is saved.
 * Load takes the path from the document; Decode reads the file, has ImageValidator check the bytes
 * and lets stb_image expand them to RGBA; Load then uploads the pixels and fills the Texture in
 * storage. Decoding comes before the context test, so a bad image is logged even without a
 * context.
 */
#include "graphics/gpu/TextureLoader.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glad/gl.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "assets/Texture.h"
#include "assets/UnreadKeys.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "graphics/gpu/GLDebug.h"
#include "graphics/gpu/ImageValidator.h"
#include "graphics/gpu/LoadGeneration.h"

namespace
{
    // Several error flags can be set at once and each glGetError call clears one, hence the loop.
    // A context must be current, or the loop may never see GL_NO_ERROR. The format needs one %x
    // and then one %s.
    void LogPendingErrors(const char* format)
    {
        for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
        {
            const char* name = GLErrorName(code);
            LogError(format, code, name != nullptr ? name : "");
        }
    }

    // Decode returns width and height as 0 whenever data is null, so the three can be passed on
    // together.
    struct Pixels
    {
        int width = 0, height = 0;
        // stb_image allocates the pixels, so its own free function must release them.
        std::unique_ptr<stbi_uc, void (*)(void*)> data{nullptr, stbi_image_free};
    };

    std::optional<std::vector<unsigned char>> ReadBytes(const std::filesystem::path& path, std::error_code& error)
    {
        const std::optional<std::string> bytes = Platform::ReadFileBytes(path, Platform::FileKind::Image, error);
        if (!bytes)
            return std::nullopt;
        return std::vector<unsigned char>(bytes->begin(), bytes->end());
    }

    Pixels Decode(const std::string& path)
    {
        Pixels pixels;
        const auto native = Platform::ContentPath(path);
        // Stays the logged reason when ContentPath gives no path, since ReadBytes is not called
        // then.
        std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
        const auto bytes = native ? ReadBytes(*native, error) : std::nullopt;
        if (!bytes)
        {
            LogError("Texture image %s cannot be opened: %s", path.c_str(),
                     native ? Platform::ReasonNotRead(*native, error).c_str() : error.message().c_str());
            return pixels;
        }
        // The decoder trusts the sizes a file states: a damaged file is stopped before it.
        std::string problem = ImageValidator::Check(*bytes);
        // stb_image takes the length as an int; more than 2147483647 bytes would not survive the
        // cast below.
        if (problem.empty() && bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            problem = "the file is too large";
        if (problem.empty())
        {
            int channels = 0;
            // The final 4 asks for RGBA whatever the file holds, so a 2 x 3 picture gives 2 * 3 *
            // 4 = 24 bytes. channels receives the file's own count, which is not used.
            pixels.data.reset(stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &pixels.width,
                                                    &pixels.height, &channels, 4));
            if (!pixels.data)
                problem = stbi_failure_reason();
        }
        if (!problem.empty())
        {
            // stb_image may have set a width and height before it failed, so they are put back to
            // 0 along with the data.
            pixels.data.reset();
            pixels.width = pixels.height = 0;
            LogError("Texture image %s cannot be decoded: %s", path.c_str(), problem.c_str());
        }
        return pixels;
    }
}

void* TextureLoader::Load(const std::string& name, const nlohmann::json& document, void* storage)
{
    if (!document.contains("Data"))
        return storage;
    UnreadKeys::CheckPlain(name, document, {"tex"});
    std::string problem;
    const std::optional<std::string> image = JsonReader::TextAt(document, {"Data", "tex", "Data"}, problem);
    if (!image)
    {
        LogError("Texture %s names no image: %s", name.c_str(), problem.c_str());
        return nullptr;
    }
    const std::string& path = *image;
    const Pixels pixels = Decode(path);

    // No GL call may be made without a context: the load fails instead of going on blind.
    if (!GLContextCurrent())
    {
        LogError("No OpenGL context is active");
        return nullptr;
    }
    NoteGLContextActive();
    // Drains errors left by earlier GL work, so that the checks below speak only of this load.
    LogPendingErrors("Pre-gen Textures error %x: %s");

    // These bindings are not restored afterwards: code that had a texture, vertex array or program
    // bound must bind it again after a load.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLLoaderCheck();
    LogPendingErrors("Open GL Error %x: %s");
    glBindTexture(GL_TEXTURE_2D, texture);
    GLLoaderCheck();
    // GL's default minifying filter reads mipmaps, and with only level 0 uploaded the texture
    // would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLLoaderCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLLoaderCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GLLoaderCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLLoaderCheck();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // RGBA rows are always 4-byte aligned
    // After a failed decode this receives 0 x 0 and null, which GL takes as an empty image. Load
    // still returns storage then, with a texture name and a width and height of 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width, pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data.get());
    GLLoaderCheck();
    glBindTexture(GL_TEXTURE_2D, 0);
    GLLoaderCheck();
    glObjectLabel(GL_TEXTURE, texture, -1, path.c_str());

    // Storage is written only here, past the last return of null, so a failed load leaves it as it
    // came.
    auto* loaded = static_cast<Texture*>(storage);
    loaded->tex = texture;
    loaded->source = path;
    loaded->width = pixels.width;
    loaded->height = pixels.height;
    return storage;
}

void TextureLoader::Unload(void* object)
{
    // A load that failed (no context, no image) made no texture; there is nothing for GL to delete.
    const auto texture = static_cast<GLuint>(static_cast<Texture*>(object)->tex);
    if (texture == 0)
        return;
    glDeleteTextures(1, &texture);
    LoadGeneration::Advance();
}

void TextureLoader::Save(const std::string& name, nlohmann::json& document, void* object)
{
    // The GL name means nothing in a file: the asset is the image it names (a texture read from a
    // document without one, or made in memory, names none and writes none).
    (void)name;
    const auto* texture = static_cast<const Texture*>(object);
    if (!texture->source.empty())
        document["Data"]["tex"]["Data"] = texture->source;
}

void TextureLoader::Import(const std::string& path, nlohmann::json& document)
{
    // The image is not opened here, so a wrong path shows up only when Load decodes it.
    document["Type"] = "Texture";
    document["Data"]["tex"]["Data"] = path;
}

std::string TextureLoader::GetFolderName()
{
    return "Textures";
}
