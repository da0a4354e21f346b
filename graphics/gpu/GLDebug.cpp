/*
 * Reads GL's error codes into the log and passes markers and groups on to GL's debug output.
 * Except for the context test, the context note and the name lookup, these functions call GL at
 * once, so a context must be current first.
 */
#include "graphics/gpu/GLDebug.h"

#include <set>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "engine/LogSystem.h"

bool GLContextCurrent()
{
    return glfwGetCurrentContext() != nullptr && glad_glGetString != nullptr;
}

void NoteGLContextActive()
{
    // insert reports true only for a pointer the set does not hold yet, which is what keeps the
    // message to one per context.
    static std::set<const GLFWwindow*> announced;
    if (announced.insert(glfwGetCurrentContext()).second)
        LogMessage("OpenGL context is active");
}

const char* GLErrorName(std::uint32_t code)
{
    switch (code)
    {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return nullptr;
    }
}

void GLCheck()
{
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    const char* name = GLErrorName(code);
    LogError("GL_ERROR: %u - %s", code, name != nullptr ? name : "");
}

void GLMarker(const std::string& text)
{
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                         text.c_str());
}

void GLPushGroup(const std::string& name)
{
    // GL keeps groups on a stack, so each push needs its GLPopGroup. The -1 says the name ends at
    // its null byte.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name.c_str());
}

void GLPopGroup()
{
    glPopDebugGroup();
}

void GLLoaderCheck()
{
    // Reading clears the code even when it is passed over, so a later GLCheck will not report it.
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR && code != GL_INVALID_OPERATION)
        LogError("OpenGL - Error: %u", code);
}
