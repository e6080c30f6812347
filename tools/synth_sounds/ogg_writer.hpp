// Writes 44.1 kHz Ogg Vorbis files with libvorbisenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp.hpp"

namespace synth {

// Encodes one or two channels of equal length (samples in [-1, 1]) at the
// given VBR quality (-0.1 .. 1.0). The stream serial number is fixed by the
// caller so regenerating gives byte-identical files.
void writeOggVorbis(const std::string& path, const std::vector<const Mono*>& channels,
                    float quality, int serial, const std::string& title);

}  // namespace synth
