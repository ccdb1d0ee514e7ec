/*
 * Serves the program's pictures through accessors that each own one cache slot. Plain accessors
 * read a picture once and keep it. Masked accessors read the picture, get their mask through the
 * matching mask accessor, and keep the result of PictureMask::Apply. Reads go to the custom loader
 * when one is set, otherwise to the compiled-in resources. SetLoader swaps the loader and empties
 * every slot.
 */
#include "shell/ProjectPictures.h"

#include "platform/pictures/PictureMask.h"

#include <memory>

// Resources in a static library register only when something calls their initialiser.
static void initPictureResources() { Q_INIT_RESOURCE(vellicor); }

namespace ProjectPictures {
namespace {
using Cache = std::unique_ptr<QImage>;

// A function-local static, so the loader exists before any accessor first reads through it.
Loader& customLoader() {
  static Loader loader;
  return loader;
}

QImage read(const char* name) {
  const QString n = QString::fromLatin1(name);
  if (customLoader()) return customLoader()(n);
  // The static's initialiser runs once, on the first compiled-in read, so the resources are
  // registered before any path is opened; reads through a custom loader never register them.
  static const bool registered = (initPictureResources(), true);
  (void)registered;
  return QImage(QStringLiteral(":/pictures/%1.png").arg(n));
}

// Every cache slot, so SetLoader can empty them all.
Cache cover, clip, clipMask, printPic, printMask, arrow, arrowMask, sig, sigMask, cur, curMask;

QImage* plain(Cache& slot, const char* name) {
  if (slot) return slot.get();
  QImage picture = read(name);
  if (picture.isNull()) return nullptr;
  slot = std::make_unique<QImage>(std::move(picture));
  return slot.get();
}

// Both the picture and the mask are cached, so a later call re-reads neither.
QImage* masked(Cache& slot, const char* name, QImage* (*maskAccessor)()) {
  if (slot) return slot.get();
  const QImage picture = read(name);
  // Nothing to draw a mask into: report no picture and try again next time.
  if (picture.isNull()) return nullptr;
  // A missing mask is passed to Apply as an empty image, and that result is cached too, so the
  // mask is not asked for again this run.
  const QImage* mask = maskAccessor();
  slot = std::make_unique<QImage>(PictureMask::Apply(picture, mask ? *mask : QImage()));
  return slot.get();
}
}  // namespace

QImage* vellicor_cover() { return plain(cover, "vellicor_cover"); }
QImage* clippadMask() { return plain(clipMask, "clippadMask"); }
QImage* cursormask() { return plain(curMask, "cursormask"); }
QImage* printmask() { return plain(printMask, "printmask"); }
QImage* RightArrowToolbarImagemask() { return plain(arrowMask, "RightArrowToolbarImagemask"); }
QImage* SignatureMask() { return plain(sigMask, "SignatureMask"); }

QImage* clippad() { return masked(clip, "clippad", clippadMask); }
QImage* cursor() { return masked(cur, "cursor", cursormask); }
QImage* print() { return masked(printPic, "print", printmask); }
QImage* RightArrowToolbarImage() { return masked(arrow, "RightArrowToolbarImage", RightArrowToolbarImagemask); }
QImage* Signature() { return masked(sig, "Signature", SignatureMask); }

void SetLoader(Loader loader) {
  customLoader() = std::move(loader);
  for (Cache* slot : {&cover, &clip, &clipMask, &printPic, &printMask, &arrow, &arrowMask, &sig, &sigMask, &cur,
                      &curMask})
    slot->reset();
}
}  // namespace ProjectPictures
