/*
 * Turns a float into the double nearest its shortest decimal by printing it and parsing the text
 * back.
 */
#include "engine/FloatText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace FloatText
{
    double AsDouble(float value)
    {
        if (!std::isfinite(value))
            return static_cast<double>(value);
        char text[64];
        const auto written = std::to_chars(text, text + sizeof text, value);
        double shortest = 0.0;
        // Should either conversion fail, plain widening is used.
        if (written.ec != std::errc() ||
            std::from_chars(text, written.ptr, shortest).ec != std::errc())
            return static_cast<double>(value);
        return shortest;
    }
}
