#pragma once
#include <QImage>

// A picture with a mask is an ARGB32 picture whose alpha is 255 minus the mask's grey level:
// black in the mask is opaque, white transparent.
namespace PictureMask {
// The picture as ARGB32 with the mask drawn into its alpha at (0, 0), unscaled; pixels the mask
// does not cover keep their alpha. A transparent pixel of the mask counts as black. A null mask
// leaves the picture as it is; a null picture gives a null result.
QImage Apply(const QImage& picture, const QImage& mask);
}  // namespace PictureMask
