#version 450 core
in vec4 color;
in vec2 texCoord;

out vec4 fragColor;

void main()
{
    fragColor = vec4(dot(color.rgb, vec3(0.299, 0.587, 0.114)), 0.0, 0.0, color.a);
}
