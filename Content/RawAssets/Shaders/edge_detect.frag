#version 450 core
// Jump-flood seeds: texels on either side of an occluder's boundary (alpha > 0.5 against not) write
// their own position, coded (1 + round(uv * 254)) / 255 per axis; everything else writes 0 (no seed).
// The seam is two texels thick because every jump of the flood is an even number of texels: a
// texel only ever meets texels of its own parity, so each parity needs seeds of its own.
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
    bool self = Occluder(uv);
    bool edge = self != Occluder(uv + vec2(step.x, 0.0)) || self != Occluder(uv - vec2(step.x, 0.0)) ||
                self != Occluder(uv + vec2(0.0, step.y)) || self != Occluder(uv - vec2(0.0, step.y));
    vec2 code = edge ? (1.0 + round(clamp(uv, 0.0, 1.0) * 254.0)) / 255.0 : vec2(0.0);
    fragColor = vec4(code, 0.0, 1.0);
}
