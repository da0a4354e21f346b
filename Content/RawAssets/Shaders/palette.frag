#version 450 core
// Column = lightness, row = tint; the light warmth in B leans the palette colour red or blue.
in vec2 uv;

uniform sampler2D screenTexture;
uniform sampler2D palette;

out vec4 fragColor;

void main()
{
    vec4 s = texture(screenTexture, uv);
    ivec2 cell = clamp(ivec2(s.rg * 32.0), ivec2(0), ivec2(31));
    vec3 c = texelFetch(palette, cell, 0).rgb;
    float k = 0.7 * (s.b - 0.5);
    fragColor = vec4(clamp(c * vec3(1.0 + k, 1.0, 1.0 - k), 0.0, 1.0), 1.0);
}
