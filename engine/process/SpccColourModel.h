#pragma once

#include "process/SpccOptions.h"

#include <string>

namespace halvorn {

// The colours a star of a given Gaia BP-RP should show through a sensor and filter set: a tempered black body
// (the blue deficit of cool stars, the Balmer dip of hot ones) integrated from 380 to 720 nm over the sensor's
// response and the filters' passbands, relative to the white reference.
namespace SpccCalibration {

struct Rgb {
    double R = 0;
    double G = 0;
    double B = 0;
    bool operator==(const Rgb&) const = default;
};

// Red/green and blue/green flux ratios.
struct ColourRatios {
    double Rg = 0;
    double Bg = 0;
    bool operator==(const ColourRatios&) const = default;
};

std::string ModeName(ColorCalibrationMode mode);
std::string SensorName(SpccSensorProfile sensor);
std::string FilterName(SpccFilterProfile filters);
std::string WhiteReferenceName(SpccWhiteReference reference);

// The BP-RP colour that comes out neutral.
double WhiteReferenceBpRp(SpccWhiteReference reference);

// Smooth-edged passband: 1 from low to high, smooth steps 2 edge wide centred on both ends.
double BoxBand(double wavelengthNm, double lowNm, double highNm, double edgeNm);
double Gaussian(double wavelengthNm, double centreNm, double widthNm, double peak);

// The sensor's quantum efficiency at a wavelength.
double SensorQe(SpccSensorProfile sensor, double wavelengthNm);
// The red, green and blue filters' transmission at a wavelength.
Rgb FilterTransmission(SpccFilterProfile filters, double wavelengthNm);

// A star's temperature from its BP-RP colour, kelvin (2,100 to 40,000).
double BpRpToColorTemperature(double bpRp);

// The red, green and blue signal sums of a star of this temperature, every 2 nm from 380 to 720 nm.
Rgb IntegratePassbands(double temperatureK, SpccSensorProfile sensor, SpccFilterProfile filters);

// The ratios a star of this colour should show, relative to the white reference (which gets (1, 1)). Pcc counts
// photons with a flat response whatever the sensor.
ColourRatios ExpectedRatios(double bpRp, const SpccOptions& options);

} // namespace SpccCalibration
} // namespace halvorn
