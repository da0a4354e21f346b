#version 450 core
// Full-screen passes fill the caller's viewport whatever the camera does: the quad's own
// position is the clip position, and v = 0 is the bottom row as render targets store it.
layout(location = 0) in vec2 inPosition;

out vec2 uv;

void main()
{
    gl_Position = vec4(inPosition, 0.0, 1.0);
    uv = inPosition * 0.5 + 0.5;
}
