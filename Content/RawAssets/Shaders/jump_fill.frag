#version 450 core
// One jump-flood round: keep the nearest seed among this texel and its 8 neighbours at
// "multiplier" x 0.5 texture units (docs/rendering.md).
in vec2 uv;

uniform sampler2D screenTexture;
uniform float multiplier;

out vec4 fragColor;

void main()
{
    float jump = multiplier * 0.5;
    vec2 best = vec2(0.0);
    float bestDistance = 1e9;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            vec2 p = uv + vec2(x, y) * jump;
            if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0))))
                continue; // the targets wrap; a seed from the other side is not near
            vec2 code = texture(screenTexture, p).rg;
            if (max(code.x, code.y) < 0.5 / 255.0)
                continue;
            float d = distance((code * 255.0 - 1.0) / 254.0, uv);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = code;
            }
        }
    }
    fragColor = vec4(best, 0.0, 1.0);
}
