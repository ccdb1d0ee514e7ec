#include <QApplication>
#include <gtest/gtest.h>

// Tests run with a QApplication; QT_QPA_PLATFORM decides the platform (offscreen by default).
// --expect-sanitized: the program the tests start must be the build with the sanitizers (the
// sanitized runs pass it on their command line, which reaches each run whole, unlike a list of
// environment variables); VellicorProcess then fails a start of any other build.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], "--expect-sanitized") == 0) qputenv("VELLICOR_EXPECT_SANITIZED", "1");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
