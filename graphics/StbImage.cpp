// stb_image's decoders, built with the project rather than taken prebuilt, so that the sanitizer
// and fuzz builds instrument them like the rest of the loaders of outside files.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
