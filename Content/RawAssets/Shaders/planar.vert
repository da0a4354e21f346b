#version 450 core
// A sprite whose texture is laid on the world, not stretched over the quad: a block-out wall of any
// size shows its tiles at their own size.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;

uniform mat4 projection;
uniform mat4 camera;
uniform mat4 world;

out vec2 worldPosition;

void main()
{
    vec4 w = world * vec4(inPosition, 0.0, 1.0);
    vec4 p = projection * camera * w;
    gl_Position = vec4(p.xy, 0.0, p.w);
    worldPosition = w.xy;
}
