#pragma once
#include <QImage>
#include <QString>

#include <functional>

// The program's own pictures, compiled in. Each accessor loads its picture on first use and
// keeps it for the run: every later call returns the same object. A picture that cannot be
// loaded is not cached, so the next call tries again; then the accessor returns nullptr.
// The five pictures with a mask come as ARGB32 with the mask drawn into their alpha, on the
// call that loads them; a missing mask leaves the picture opaque for the rest of the run.
namespace ProjectPictures {
// The About window's cover, 145 x 147.
QImage* vellicor_cover();
// Toolbar icons: copy, print, save, info.
QImage* clippad();
QImage* clippadMask();
QImage* print();
QImage* printmask();
QImage* RightArrowToolbarImage();
QImage* RightArrowToolbarImagemask();
QImage* Signature();
QImage* SignatureMask();
// The mouse pointer stamped into shots; its tip is the top-left pixel.
QImage* cursor();
QImage* cursormask();

// Reads a picture by its accessor's name; a null picture when there is none.
using Loader = std::function<QImage(const QString& name)>;
// Replaces where pictures come from and forgets every cached one (earlier results dangle);
// an empty loader restores the compiled-in pictures. For tests.
void SetLoader(Loader loader);
}  // namespace ProjectPictures
