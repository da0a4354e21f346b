#version 450 core
// Screen-fixed quad: "world" maps straight to clip space (UI coordinates, -1..1), no camera.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;

uniform mat4 world;

out vec2 texCoord;

void main()
{
    vec4 p = world * vec4(inPosition, 0.0, 1.0);
    gl_Position = vec4(p.xy, 0.0, p.w);
    texCoord = inTexCoord;
}
