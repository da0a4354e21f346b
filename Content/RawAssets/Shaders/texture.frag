#version 450 core
// Plain textured quad: the texture times the colour, no encoding (draws the light map).
in vec2 texCoord;

uniform sampler2D spriteTexture;
uniform vec4 objColor;

out vec4 fragColor;

void main()
{
    fragColor = texture(spriteTexture, texCoord) * objColor;
}
