#include "common/work_priority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vestamor {

void YieldToTheWindow() {
#ifdef Q_OS_LINUX
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    // Nice enough that the window wins the processor at once when it wakes, not so nice that an
    // export crawls on a machine busy with something else.
    ::setpriority(PRIO_PROCESS, thread, 10);
    constexpr int kIoForThread = 1;         // IOPRIO_WHO_PROCESS, which takes a thread's id
    constexpr int kIoBestEffort = 2 << 13;  // IOPRIO_CLASS_BE
    constexpr int kIoLowest = 7;
    ::syscall(SYS_ioprio_set, kIoForThread, static_cast<int>(thread), kIoBestEffort | kIoLowest);
#endif
}

}  // namespace vestamor
