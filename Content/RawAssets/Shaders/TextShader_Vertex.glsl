#version 450 core
// Glyph quads laid out in the text projection's space (x in [-16/9, 16/9], y in [-1, 1]).
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

uniform mat4 uViewProjectionMat;

out vec4 color;
out vec2 texCoord;

void main()
{
    gl_Position = uViewProjectionMat * vec4(inPosition, 1.0);
    color = inColor;
    texCoord = inTexCoord;
}
