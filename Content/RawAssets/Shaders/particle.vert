#version 450 core
// One instance per particle: the unit quad scaled by its size (half extents), rotated, moved to
// its position, then through the camera like a sprite.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 3) in vec2 instancePosition;
layout(location = 4) in vec4 instanceColor;
layout(location = 5) in mat4 instanceRotation;
layout(location = 9) in vec2 instanceSize;

uniform mat4 projection;
uniform mat4 camera;
uniform mat4 world;

out vec4 color;
out vec2 texCoord;

void main()
{
    vec4 local = instanceRotation * vec4(inPosition * instanceSize, 0.0, 1.0);
    vec4 p = projection * camera * world * vec4(local.xy + instancePosition, 0.0, 1.0);
    gl_Position = vec4(p.xy, 0.0, p.w);
    color = instanceColor;
    texCoord = inTexCoord;
}
