// stb_image's decoders, built with the project rather than taken prebuilt, so that the sanitizer
// and fuzz builds instrument them like the rest of the loaders of outside files. Files reach it
// through ImageValidator; a side longer than GL 4.5 guarantees for a texture is refused in every
// format.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
