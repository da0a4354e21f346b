#version 450 core
// One jump-flood round: keep the nearest seed among this texel and its 8 neighbours at
// "multiplier" x 0.5 texture units (docs/rendering.md). Texels are fetched by index: the targets
// wrap, and a seed from the other side is not near, so neighbours outside are skipped. All nine
// are fetched and compared without branches (software rendering runs every branch anyway); a
// later candidate wins only when strictly nearer, as in the order y, then x.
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
            bool inside = all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, size));
            vec2 code = texelFetch(screenTexture, clamp(p, ivec2(0), size - 1), 0).rg;
            vec2 d = (code * 255.0 - 1.0) / 254.0 - uv;
            float squared = dot(d, d);
            bool nearer = inside && max(code.x, code.y) >= 0.5 / 255.0 && squared < bestDistance;
            bestDistance = nearer ? squared : bestDistance;
            best = nearer ? code : best;
        }
    }
    fragColor = vec4(best, 0.0, 1.0);
}
