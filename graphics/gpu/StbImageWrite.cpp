// stb_image_write's PNG encoder, built with the project rather than taken prebuilt (see StbImage.cpp).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
