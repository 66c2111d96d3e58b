#include "platform/exit_on_terminate.h"

#include <unistd.h>

namespace quellmarch {

void exitOnTerminate() noexcept {
  // _exit: no exit handlers or destructors of a program in an unknown state,
  // and nothing buffered to flush (answers go out with write()).
  ::_exit(1);
}

}  // namespace quellmarch
