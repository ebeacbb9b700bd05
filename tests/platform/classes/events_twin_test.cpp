// A handler class named as one in events_test.cpp, with another layout: were
// the two files' method thunks shared, one of them would write into the other
// class's object.
#include <gtest/gtest.h>

#include <string>

#include "platform/classes/events.h"

namespace qel {
namespace {

struct TwinHandler : TObject {
  std::string heard;
  void Click(TObject*) { heard += "twin"; }
};

TEST(EventsTwinTest, AHandlerClassNamedAsAnotherFilesOneKeepsItsOwnMethods) {
  TwinHandler handler;
  TNotifyEvent event = EventOf<&TwinHandler::Click>(&handler);
  event(nullptr);
  EXPECT_EQ(handler.heard, "twin");
}

}  // namespace
}  // namespace qel
