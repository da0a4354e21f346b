#version 450 core
// The light map over the light rectangle (docs/rendering.md). Unit 0: occluders; unit 1
// ("lighting"): the jump-flood offset map. Positions and radii are in rectangle units.
in vec2 uv;

uniform sampler2D screenTexture;
uniform sampler2D lighting;

struct Light
{
    vec2 pos;
    float radius;
    float intensity;
    vec3 color;
    int isSpotlight;
    float angle; // degrees, counter-clockwise from +x
    float fov;   // degrees, full opening of the cone
};

uniform Light lights[40];
uniform int numLights;

// The light map is cut into tilesPerAxis x tilesPerAxis tiles, each with the list of the lights
// that may reach one of its texels (graphics/render/LightCoverage): entry t holds the first index of
// tile t's list and, from bit 16, its length; the lists follow the entries. The others add
// nothing to the tile, so looping over its list sums what looping over every light would.
const int tilesPerAxis = 32;
layout(std430, binding = 0) readonly buffer TileLights
{
    uint tileLights[];
};
uniform ivec2 lightMapSize;

out vec4 fragColor;

const float surfaceDepth = 1.0 / 256.0; // lit faces of walls stay lit
const float seedError = 0.5 / 254.0;    // quantisation of the seed positions
const float nearSeam = 2.0 / 254.0;

// Texels are fetched by index (cheaper than filtered lookups); positions outside clamp to the edge.
bool Occluded(vec2 p)
{
    ivec2 size = textureSize(screenTexture, 0);
    return texelFetch(screenTexture, clamp(ivec2(p * vec2(size)), ivec2(0), size - 1), 0).a > 0.5;
}

float SeedDistance(vec2 p)
{
    ivec2 size = textureSize(lighting, 0);
    vec2 code = texelFetch(lighting, clamp(ivec2(p * vec2(size)), ivec2(0), size - 1), 0).rg;
    if (max(code.x, code.y) < 0.5 / 255.0)
        return 1.0;
    return distance((code * 255.0 - 1.0) / 254.0, p);
}

// Sphere trace from the light to the texel over the occluder distance field.
float Visibility(vec2 from, vec2 to)
{
    vec2 delta = to - from;
    float len = length(delta);
    if (len < 1e-6)
        return 1.0;
    vec2 dir = delta / len;
    // At least half a texel of the offset map a step.
    ivec2 mapSize = textureSize(lighting, 0);
    float minStep = 0.5 / float(max(mapSize.x, mapSize.y));
    float t = 0.0;
    for (int i = 0; i < 20; ++i)
    {
        if (t >= len - surfaceDepth)
            return 1.0;
        vec2 p = from + dir * t;
        float d = SeedDistance(p);
        // A ray only gets into an occluder across its seam, where the seed is near.
        if (d < nearSeam && Occluded(p))
            return 0.0;
        t += max(d - seedError, minStep);
    }
    // Out of steps (a ray grazing an edge): open ground stays lit, the inside of an occluder dark.
    return Occluded(to) ? 0.0 : 1.0;
}

void main()
{
    // The tile t with t * size / tilesPerAxis <= texel < (t + 1) * size / tilesPerAxis.
    ivec2 tile = clamp(((ivec2(gl_FragCoord.xy) + 1) * tilesPerAxis - 1) / max(lightMapSize, ivec2(1)), ivec2(0),
                       ivec2(tilesPerAxis - 1));
    uint entry = tileLights[tile.y * tilesPerAxis + tile.x];
    uint first = uint(tilesPerAxis * tilesPerAxis) + (entry & 0xffffu);
    uint count = entry >> 16;
    vec3 sum = vec3(0.0);
    for (uint k = 0u; k < count; ++k)
    {
        int i = int(tileLights[first + k]);
        if (i >= numLights)
            break; // lists made for other lights
        vec2 toTexel = uv - lights[i].pos;
        float radius = lights[i].radius;
        float squared = dot(toTexel, toTexel);
        if (squared >= radius * radius)
            continue;
        float d = sqrt(squared);
        float falloff = 1.0 - d / radius;
        falloff *= falloff;
        if (lights[i].isSpotlight != 0)
        {
            float a = radians(lights[i].angle);
            float halfCone = radians(lights[i].fov) * 0.5;
            float off = d > 1e-6 ? acos(clamp(dot(toTexel / d, vec2(cos(a), sin(a))), -1.0, 1.0)) : 0.0;
            falloff *= 1.0 - smoothstep(halfCone * 0.9, halfCone, off);
        }
        vec3 light = lights[i].color * lights[i].intensity * falloff;
        // Too faint to show in an 8-bit light map: not worth a trace.
        if (max(light.r, max(light.g, light.b)) < 1.0 / 512.0)
            continue;
        sum += light * Visibility(lights[i].pos, uv);
    }
    fragColor = vec4(sum, 1.0);
}
