// stb_truetype's parser, packer and rasteriser, built with the project rather than taken prebuilt,
// so that the sanitizer and fuzz builds instrument them. It trusts every offset in a font: the
// glyph atlas hands it only fonts that FontValidator has passed. stb_rect_pack's rectangle types
// come first, so that Dear ImGui, which packs its own font atlas through these same functions with
// those types, and the text system share one layout.
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
