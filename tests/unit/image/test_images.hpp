#pragma once
// Pictures with known pixels for the image tests.
#include <cstdint>
#include <string>

#include "image/rgba_image.hpp"

namespace vistrel::testing {

enum class Pattern {
    Noise,      // every byte random, alpha included: nothing for the filters to predict
    Gradient,   // smooth ramps across and down, opaque
    Flat,       // one colour
    Text,       // light background with dark short runs, as in a window full of text
};

std::string pattern_name(Pattern pattern);

image::RgbaImage make_image(std::uint32_t width, std::uint32_t height, Pattern pattern);

}  // namespace vistrel::testing
