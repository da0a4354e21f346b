#version 450 core
// Jump-flood seeds: occluder texels (alpha > 0.5) with a free 4-neighbour write their own
// position, coded (1 + round(uv * 254)) / 255 per axis; everything else writes 0 (no seed).
in vec2 uv;

uniform sampler2D screenTexture;

out vec4 fragColor;

bool Occluder(vec2 p)
{
    return all(greaterThanEqual(p, vec2(0.0))) && all(lessThanEqual(p, vec2(1.0))) &&
           texture(screenTexture, p).a > 0.5;
}

void main()
{
    vec2 step = vec2(dFdx(uv).x, dFdy(uv).y);
    bool edge = Occluder(uv) &&
                !(Occluder(uv + vec2(step.x, 0.0)) && Occluder(uv - vec2(step.x, 0.0)) &&
                  Occluder(uv + vec2(0.0, step.y)) && Occluder(uv - vec2(0.0, step.y)));
    vec2 code = edge ? (1.0 + round(clamp(uv, 0.0, 1.0) * 254.0)) / 255.0 : vec2(0.0);
    fragColor = vec4(code, 0.0, 1.0);
}
