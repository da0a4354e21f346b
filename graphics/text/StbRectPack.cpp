// stb_rect_pack's packer, built with the project (see StbTrueType.cpp): the font packer places its
// glyph rectangles with it, as Dear ImGui's font atlas does with the same functions.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
