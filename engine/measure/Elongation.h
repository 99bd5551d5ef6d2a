#pragma once

namespace halvorn::Elongation {

// Converts between a star's ellipticity e (the unit grading works in) and how much longer than wide it is, in
// percent (the unit people read and set elongation limits in).

// (sqrt((1 + e) / (1 - e)) - 1) x 100 with e held to 0..0.99: 0.15 gives about 16, 0.2 about 22.47.
double Percent(double ellipticity);

// The inverse of Percent for percentages of 0 and above; a negative percentage gives 0.
double Ellipticity(double percent);

} // namespace halvorn::Elongation
