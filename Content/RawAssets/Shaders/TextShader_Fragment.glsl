#version 450 core
// Text in the scene encoding (docs/rendering.md): R lightness (palette column), G palette row 0,
// A the glyph's coverage from the one-channel atlas times the text's alpha.
in vec4 color;
in vec2 texCoord;

uniform sampler2D uFontAtlasTexture;

out vec4 fragColor;

void main()
{
    float coverage = texture(uFontAtlasTexture, texCoord).r;
    fragColor = vec4(dot(color.rgb, vec3(0.299, 0.587, 0.114)), 0.0, 0.0, color.a * coverage);
}
