#pragma once
#include <cstdint>
#include <string>

// The renderer's GL error check and debug annotations. None of them ever stops anything.

// True when this thread has a current OpenGL context and the GL functions are loaded: without both,
// no GL call may be made.
bool GLContextCurrent();
// Logs "OpenGL context is active" the first time it is called with each context current: a loader
// that needs the context says so once, not once for every texture it loads.
void NoteGLContextActive();

// "GL_INVALID_ENUM" and the other names of the core error codes; null for any other code.
const char* GLErrorName(std::uint32_t code);

// Reads one error code; a non-zero one is logged as "GL_ERROR: %u - %s".
void GLCheck();

// Debug marker and groups (source application, id 0), seen by GL debuggers.
void GLMarker(const std::string& text);
void GLPushGroup(const std::string& name);
void GLPopGroup();

// The asset loaders' check: reads one code and logs "OpenGL - Error: %u" unless it is 0 or
// GL_INVALID_OPERATION, which the loaders pass over.
void GLLoaderCheck();
