/*
 * Two gtest fixtures set up the fakes and preferences that capture tests run against: one for
 * region overlays, one for the multi-screen chooser. Each SetUp points the platform's current
 * screens and grabber at members of the fixture. For overlays it also points the clock and
 * keyboard there. It routes message boxes into messages, aims the image cache at the temporary
 * data folder and makes a fresh GlobalCapture::GlobalCache. TearDown closes what the test left
 * open, delivers deferred deletes and releases the cache, then sets each fake back to null, since
 * the members it pointed at die with the fixture.
 */
#pragma once
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/SuperSelection.h"
#include "capture/selectionSample.h"
#include "capture/wCaptureMultiScreen.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "support/FakeClock.h"
#include "support/FakeKeyboard.h"
#include "support/FakeScreenGrabber.h"
#include "support/FakeScreens.h"
#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

// Fake screens, grabber, clock and keyboard, and the preferences that put each region shot into a
// fresh image cache; the test opens its overlays on the screens it is made with.
class RegionOverlayFixture : public ::testing::Test {
public:
  explicit RegionOverlayFixture(QList<QRect> screenList) : screens(std::move(screenList)) {}

  void SetUp() override {
    xdg.applyToThisProcess();
    Clock::SetCurrent(&clock);
    Keyboard::SetCurrent(&keyboard);
    Screens::SetCurrent(&screens);
    ScreenGrabber::SetCurrent(&grabber);
    // The handler captures this, so it is cleared in TearDown before the fixture that holds
    // messages goes away.
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    PreferenceManager::SetPref(QStringLiteral("ImageCacheFolderLocation"), QFile::encodeName(xdg.data()));
    PreferenceManager::SetPref(QStringLiteral("dimscreen"), true);
    PreferenceManager::SetPref(QStringLiteral("PPFunction"), 0);
    PreferenceManager::SetPref(QStringLiteral("PPAddToCache"), true);
    PreferenceManager::SetPref(QStringLiteral("PPCopyToClipboard"), false);
    // Made after every preference is set, so anything the cache reads when it is made already sees
    // the temporary folder.
    GlobalCapture::GlobalCache = new ImageCache();
    RunTools::SetAppState(3);
  }
  // Called once the test's overlays are closed.
  void TearDown() override {
    if (auto* panel = selectionSample::OpenPanel()) panel->close();
    // Deferred deletes run before the cache is released, so windows that removed themselves on
    // closing are gone first.
    settle();
    GlobalCapture::ReleaseGlobalCache();
    MessageBoxes::SetHandler({});
    ScreenGrabber::SetCurrent(nullptr);
    Screens::SetCurrent(nullptr);
    Keyboard::SetCurrent(nullptr);
    Clock::SetCurrent(nullptr);
    RunTools::SetAppState(0);
  }
  // Delivers the pending deferred deletes of every object at once, outside any event loop.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  TempXdg xdg;
  FakeClock clock;
  FakeKeyboard keyboard;
  FakeScreens screens;
  FakeScreenGrabber grabber;
  QStringList messages;
};

// The multi-screen chooser over fake screens, its shots kept in a fresh image cache without the
// pointer or a watermark.
class ScreenChooserFixture : public ::testing::Test {
public:
  explicit ScreenChooserFixture(QList<QRect> screenList) : screens(std::move(screenList)) {}

  void SetUp() override {
    xdg.applyToThisProcess();
    Screens::SetCurrent(&screens);
    ScreenGrabber::SetCurrent(&grabber);
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    PreferenceManager::SetPref(QStringLiteral("ImageCacheFolderLocation"), QFile::encodeName(xdg.data()));
    PreferenceManager::SetPref(QStringLiteral("showcursor"), false);
    PreferenceManager::SetPref(QStringLiteral("watermarkUsed"), false);
    PreferenceManager::SetPref(QStringLiteral("PPFunction"), 0);
    PreferenceManager::SetPref(QStringLiteral("PPAddToCache"), true);
    PreferenceManager::SetPref(QStringLiteral("PPCopyToClipboard"), false);
    GlobalCapture::GlobalCache = new ImageCache();
  }
  void TearDown() override {
    // The QPointer is null once the chooser has been deleted, so only a chooser still alive is
    // closed.
    if (chooser) chooser->close();
    settle();
    GlobalCapture::ReleaseGlobalCache();
    MessageBoxes::SetHandler({});
    ScreenGrabber::SetCurrent(nullptr);
    Screens::SetCurrent(nullptr);
  }
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  TempXdg xdg;
  FakeScreens screens;
  FakeScreenGrabber grabber;
  QStringList messages;
  QPointer<class wCaptureMultiScreen> chooser;
};
