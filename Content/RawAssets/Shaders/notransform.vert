#version 450 core
// Screen-fixed quad in user-interface coordinates, no camera: "world" places it in -1..1 with y
// growing downward, as buttons, sliders and text place themselves, so y is turned for clip space
// (and v with it, to keep images upright).
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;

uniform mat4 world;

out vec2 texCoord;

void main()
{
    vec4 p = world * vec4(inPosition, 0.0, 1.0);
    gl_Position = vec4(p.x, -p.y, 0.0, p.w);
    texCoord = vec2(inTexCoord.x, 1.0 - inTexCoord.y);
}
