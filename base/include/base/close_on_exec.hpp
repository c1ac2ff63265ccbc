#pragma once
// Close-on-exec for descriptors a library opened without the flag.

namespace base {

// Marks `fd` close-on-exec; false when the flag could not be set.
bool set_close_on_exec(int fd);

}  // namespace base
