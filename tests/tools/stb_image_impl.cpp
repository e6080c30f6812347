// stb_image's implementation, for the tests that read PNG files back.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
