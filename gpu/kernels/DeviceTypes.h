// The records that kernels and the host exchange, laid out once for OpenCL C and for C++ (where the processor back
// end and the host see them in namespace tarnwick::kernels). Written before every kernel file in both builds; a
// guard rather than "#pragma once", which OpenCL compilers warn about in a program's own text.
#ifndef TARNWICK_DEVICE_TYPES_H
#define TARNWICK_DEVICE_TYPES_H

// Stage 5 counts each frame's rejected values per run of this many slab pixels: a run's counters are touched by
// the few threads that integrate it, not by every thread of the device, and the host adds the runs up.
// Stage 5's threads each integrate this many neighbouring slab pixels, the lanes of one eight-float vector;
// RejectionCountSpan is a multiple of it.
enum { RejectionCountSpan = 4096, IntegrateLanes = 8 };

// Stage 2's smoothing and detection items and stage 1's cosmetic items each take this many neighbouring pixels of a
// row, the lanes of one eight-float vector; stage 4's tile items this many tiles, and its normalisation items this
// many pixels.
enum { SmoothLanes = 8, DetectLanes = 8, CosmeticLanes = 8, TileLanes = 8, NormalizeLanes = 8 };

// Stage 2 measures a star on the pixels of a disc of DetectDisc pixels' radius around its peak, and looks for peaks
// DetectMargin pixels or more inside the plane; the host leaves out stars whose discs hold each other's peaks.
enum { DetectMargin = 10, DetectDisc = 7, DetectDiscSquared = 49 };

// Stage 1's calibration items each take this many neighbouring pixels, the lanes of one eight-float vector, and its
// full-size debayer items this many neighbouring pixels of a row.
enum { CalibrateLanes = 8, DebayerLanes = 8 };

// The masters a calibration reads, as bits of its `masters` argument; one not read is neutral (an offset or dark of
// 0, a flat reciprocal of 1) and the kernel takes that value without reading its buffer.
enum { CalibrateOffset = 1, CalibrateDark = 2, CalibrateFlat = 4 };

// Stage 3's Lanczos warp draws this many neighbouring output pixels of a row in each work item.
enum { LanczosRun = 8 };

// Stage 3's gap sharing takes this many neighbouring pixels of the colour planes in each work item.
enum { ShareGapsLanes = 8 };

// One detected star, copied between device and host unchanged.
typedef struct {
    double X;
    double Y;
    double Flux;
    double SigmaMajor;
    double SigmaMinor;
    double Ellipticity;
    double Fwhm;
    double MeanRadius;
    double Background;
    double ApertureFlux;
    int Saturated;
} GpuStar;

// A plane transform: a = Ar + i Ai, b = Br + i Bi, with the affine departures Sx and Sy.
typedef struct {
    double Ar;
    double Ai;
    double Br;
    double Bi;
    double Sx;
    double Sy;
} SimilarityTransform;

// A quadratic sky over coordinates normalised to -1 .. +1 across the plane it was fitted for.
typedef struct {
    float C0;
    float Cx;
    float Cy;
    float Cxx;
    float Cxy;
    float Cyy;
    int Width;
    int Height;
    float ScaleX;
    float ScaleY;
} SkyPolynomial2D;

// What the debayer kernels know of a frame and its colour cell.
typedef struct {
    int Width;
    int Height;
    int HalfWidth;
    int RedRow;
    int RedCol;
    int BlueRow;
    int BlueCol;
    int FirstGreenRow;
    int FirstGreenCol;
    int SecondGreenRow;
    int SecondGreenCol;
} BayerKernelParams;

// A star position in the point buffers of registration.
typedef struct {
    float X;
    float Y;
} FloatPoint2D;

#endif
