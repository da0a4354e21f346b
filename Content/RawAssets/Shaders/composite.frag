#version 450 core
// Scene x light map (docs/rendering.md): R lit lightness, G tint, B light warmth (0.5 neutral).
in vec2 uv;

uniform sampler2D screenTexture;
uniform sampler2D lighting;

out vec4 fragColor;

const float ambient = 0.35;

void main()
{
    vec4 scene = texture(screenTexture, uv);
    vec3 light = max(texture(lighting, uv).rgb, vec3(0.0));
    float level = max(light.r, max(light.g, light.b));
    float total = light.r + light.g + light.b;
    // A dim coloured light must not tint as strongly as a bright one.
    float warmth = total > 1e-4 ? 0.5 * (light.r - light.b) / total * level / (ambient + level) : 0.0;
    fragColor = vec4(min(scene.r * (ambient + level), 1.0), scene.g, 0.5 + warmth, 1.0);
}
