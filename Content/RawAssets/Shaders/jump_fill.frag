#version 450 core
// One jump-flood round: keep the nearest seed among this texel and its 8 neighbours at
// "multiplier" x 0.5 texture units (docs/rendering.md). Texels are fetched by index: the targets
// wrap, and a seed from the other side is not near, so neighbours outside are skipped.
in vec2 uv;

uniform sampler2D screenTexture;
uniform float multiplier;

out vec4 fragColor;

void main()
{
    ivec2 size = textureSize(screenTexture, 0);
    ivec2 here = ivec2(gl_FragCoord.xy);
    ivec2 jump = ivec2(vec2(size) * (multiplier * 0.5));
    vec2 best = vec2(0.0);
    float bestDistance = 1e9;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            ivec2 p = here + ivec2(x, y) * jump;
            if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size)))
                continue;
            vec2 code = texelFetch(screenTexture, p, 0).rg;
            if (max(code.x, code.y) < 0.5 / 255.0)
                continue;
            vec2 d = (code * 255.0 - 1.0) / 254.0 - uv;
            float squared = dot(d, d);
            if (squared < bestDistance)
            {
                bestDistance = squared;
                best = code;
            }
        }
    }
    fragColor = vec4(best, 0.0, 1.0);
}
