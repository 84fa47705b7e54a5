#pragma once
// What the polling thread fetched last, and so which rule evaluates the page.
#include <cstdint>

namespace lk {

enum TPollStage : int32_t {
  psStatus1 = 1,
  psStatus2 = 2,
  psStatus3 = 4,
  psStatus4 = 8,
  psSignOff = 32,
  psError = 64,
};

}  // namespace lk
