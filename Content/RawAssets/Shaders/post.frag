#version 450 core
// Text over the composite. Text is not lit: its light warmth is neutral (0.5).
in vec2 uv;

uniform sampler2D screenTexture;

out vec4 fragColor;

void main()
{
    vec4 s = texture(screenTexture, uv);
    fragColor = vec4(s.r, s.g, 0.5, s.a);
}
