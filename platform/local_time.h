#pragma once

// The date and time of day as the user's clock shows them.

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Now, in the user's time zone; all zero where the system cannot say.
LocalTime LocalTimeNow();

}  // namespace platform
