#pragma once
// Number conversions shared by everything that keeps a precise (float) position beside a whole-pixel one.
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelvane {

// Float to 32-bit integer, truncating toward zero; values beyond the range saturate, NaN gives 0.
inline std::int32_t TruncToInt(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v); // truncates toward zero
}

// a + b formed in double and stored as a 32-bit float, as every position step is.
inline float AddF(float a, double b) noexcept { return static_cast<float>(static_cast<double>(a) + b); }

} // namespace kelvane
