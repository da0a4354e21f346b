#version 450 core
// Vertical half of a separable 9-tap Gaussian, taps two texels apart; edges clamp.
in vec2 uv;

uniform sampler2D screenTexture;

out vec4 fragColor;

const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main()
{
    vec2 texel = vec2(0.0, 2.0 / float(textureSize(screenTexture, 0).y));
    vec3 sum = texture(screenTexture, uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 o = texel * float(i);
        sum += (texture(screenTexture, clamp(uv + o, 0.0, 1.0)).rgb +
                texture(screenTexture, clamp(uv - o, 0.0, 1.0)).rgb) * weights[i];
    }
    fragColor = vec4(sum, 1.0);
}
