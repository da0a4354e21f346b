#version 450 core
// Scene encoding as the sprite shader, sampling one texture tile per 64 world units.
in vec2 worldPosition;

uniform sampler2D spriteTexture;
uniform vec4 objColor;
uniform float paletteTint;

out vec4 fragColor;

void main()
{
    vec4 c = texture(spriteTexture, fract(worldPosition / 64.0)) * objColor;
    fragColor = vec4(dot(c.rgb, vec3(0.299, 0.587, 0.114)), paletteTint, 0.0, c.a);
}
