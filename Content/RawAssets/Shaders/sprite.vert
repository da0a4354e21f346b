#version 450 core
// World-space quad through the camera. z is flattened: draw order comes from the renderer's sort,
// and the orthographic near/far planes (-1, 1) must not clip sprites placed at larger z.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;

uniform mat4 projection;
uniform mat4 camera;
uniform mat4 world;

out vec2 texCoord;

void main()
{
    vec4 p = projection * camera * world * vec4(inPosition, 0.0, 1.0);
    gl_Position = vec4(p.xy, 0.0, p.w);
    texCoord = inTexCoord;
}
