/*
 * Builds a modal dialog that lists every codec from MovieCompression::All, greys out those
 * Available rejects at the given frame size, and offers a 0 to 100 quality slider that is enabled
 * only while the chosen codec HasQuality. Ask is the entry point: it returns the handler's answer
 * when one is set, and otherwise runs the dialog and reads Choice only after OK.
 */
#include "platform/media/MovieCompressionDialog.h"

#include "platform/dialogs/WindowPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Empty until SetHandler installs one; while it is set, Ask never shows a window.
MovieCompressionDialog::Handler handler;
}  // namespace

MovieCompressionDialog::MovieCompressionDialog(const MovieCompression& current, int width, int height,
                                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MovieCompressionDialog"));
  setWindowTitle(QStringLiteral("Compression Settings"));
  setModal(true);
  codec_ = new QComboBox(this);
  codec_->setObjectName(QStringLiteral("Codec"));
  auto* model = qobject_cast<QStandardItemModel*>(codec_->model());
  for (MovieCompression::Codec c : MovieCompression::All()) {
    codec_->addItem(MovieCompression::Name(c), int(c));
    // Unavailable codecs stay in the list but are disabled, so the current codec can still be
    // selected and shown.
    if (!MovieCompression::Available(c, width, height)) model->item(codec_->count() - 1)->setEnabled(false);
  }
  // findData gives -1 when the current codec has no item; max then falls back to the first entry.
  codec_->setCurrentIndex(std::max(0, codec_->findData(int(current.codec))));
  quality_ = new QSlider(Qt::Horizontal, this);
  quality_->setObjectName(QStringLiteral("Quality"));
  quality_->setRange(0, 100);
  quality_->setValue(current.quality);
  qualityLabel_ = new QLabel(QStringLiteral("Quality"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(codec_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Codec_Change(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Compression"), codec_);
  form->addRow(qualityLabel_, quality_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Called by hand because the index was set before the signal was connected, so the slider's
  // enabled state would otherwise not match the codec.
  Codec_Change();
}

void MovieCompressionDialog::Codec_Change() {
  const bool lossy = MovieCompression::HasQuality(Choice().codec);
  quality_->setEnabled(lossy);
  qualityLabel_->setEnabled(lossy);
}

MovieCompression MovieCompressionDialog::Choice() const {
  MovieCompression choice;
  choice.codec = MovieCompression::Codec(codec_->currentData().toInt());
  choice.quality = quality_->value();
  return choice;
}

std::optional<MovieCompression> MovieCompressionDialog::Ask(const MovieCompression& current, int width, int height,
                                                             QWidget* over) {
  if (handler) return handler(current, width, height);
  // Owned by over's window, which takes it along should it go while the dialog waits.
  QPointer<MovieCompressionDialog> dialog =
      new MovieCompressionDialog(current, width, height, WindowPlacement::OwnerWindow(over));
  dialog->adjustSize();
  WindowPlacement::CentreOver(dialog, over);
  std::optional<MovieCompression> choice;
  // The QPointer becomes null if the owner window destroys the dialog during exec, so Choice is
  // read only from a dialog that still exists; deleting a null QPointer does nothing.
  if (dialog->exec() == QDialog::Accepted && dialog) choice = dialog->Choice();
  delete dialog;
  return choice;
}

void MovieCompressionDialog::SetHandler(Handler h) { handler = std::move(h); }
