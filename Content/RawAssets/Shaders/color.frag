#version 450 core
// A flat shape in the scene encoding: lightness of the colour, the tint, the colour's alpha.
uniform vec4 objColor;
uniform float paletteTint;

out vec4 fragColor;

void main()
{
    fragColor = vec4(dot(objColor.rgb, vec3(0.299, 0.587, 0.114)), paletteTint, 0.0, objColor.a);
}
