#pragma once
// The test main's watch on the errors a layer met beneath it (a GL error
// inside a device call, platform/sys/LayerErrors.h): each one not taken by
// the test itself fails the test that met it, naming it. A test that
// provokes such an error on purpose takes it (sysTakeLayerErrors) and says
// what it expected.
#include <gtest/gtest.h>

class LayerErrorWatch : public ::testing::EmptyTestEventListener {
 public:
  // A failure of the running test for each error recorded and not taken.
  static void failOnRecordedErrors();

  void OnTestEnd(const ::testing::TestInfo& test) override;
  // What the shared set-ups meet as they are torn down fails the program.
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& unitTest) override;
};
