/* stb_vorbis's implementation, compiled once, outside our warning flags. */
#include <stb/stb_vorbis.h>
