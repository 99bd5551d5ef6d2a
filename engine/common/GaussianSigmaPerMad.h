#pragma once

namespace halvorn {

// This times the median absolute deviation of samples estimates one sigma of Gaussian noise (1 / 0.6745, the
// inverse of the normal distribution's third quartile): the robust spread every noise estimate here is given in.
inline constexpr double GaussianSigmaPerMad = 1.4826;

} // namespace halvorn
