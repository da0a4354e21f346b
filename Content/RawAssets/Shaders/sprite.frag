#version 450 core
// Scene encoding (docs/rendering.md): R lightness (palette column), G palette tint (row), A coverage.
in vec2 texCoord;

uniform sampler2D spriteTexture;
uniform vec4 objColor;
uniform float paletteTint;

out vec4 fragColor;

void main()
{
    vec4 c = texture(spriteTexture, texCoord) * objColor;
    fragColor = vec4(dot(c.rgb, vec3(0.299, 0.587, 0.114)), paletteTint, 0.0, c.a);
}
