/*
 * Both listener hooks end in one loop that turns leftover layer errors into googletest failures.
 */
#include "support/LayerErrorWatch.h"

#include <string>

#include "platform/sys/LayerErrors.h"

void LayerErrorWatch::failOnRecordedErrors() {
  // ADD_FAILURE is non-fatal, so the loop goes on past the first error.
  for (const std::string& error : sysTakeLayerErrors()) ADD_FAILURE() << error;
}

void LayerErrorWatch::OnTestEnd(const ::testing::TestInfo& /*test*/) { failOnRecordedErrors(); }

void LayerErrorWatch::OnEnvironmentsTearDownEnd(const ::testing::UnitTest& /*unitTest*/) { failOnRecordedErrors(); }
