// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/processor_share.h"

#include <windows.h>

namespace {

// Sets a processor aside through thread affinity masks. `opener` is a real handle to the reserving
// thread, duplicated because GetCurrentThread's pseudo handle means whichever thread uses it; null
// also marks that nothing is reserved. host_return_processor restores the saved mask and closes
// the handle.
HANDLE opener = nullptr;
DWORD_PTR opener_processors = 0;

} // namespace

int host_reserve_processor() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return -1;
    // The thread's own mask is what SetThreadAffinityMask hands back.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &opener, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        return -1;
    DWORD_PTR own = SetThreadAffinityMask(opener, process_mask);
    // own & (own - 1) clears the lowest set bit: 0100 gives 0, one processor only, while 0110
    // gives 0100, so there is another.
    if (own == 0 || (own & (own - 1)) == 0) {
        // Reading the mask replaced it with the process's, so the thread's own goes back.
        if (own != 0) SetThreadAffinityMask(opener, own);
        CloseHandle(opener);
        opener = nullptr;
        return -1;
    }
    int last = 0;
    for (int processor = 0; processor < int(sizeof own * 8); ++processor)
        if ((own >> processor) & 1) last = processor;
    opener_processors = own;
    // With own 1011, last is 3 and the opener keeps 0011.
    SetThreadAffinityMask(opener, own & ~(DWORD_PTR(1) << last));
    return last;
}

void host_run_on_processor(int processor) {
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << processor);
}

void host_return_processor() {
    if (opener == nullptr) return;
    SetThreadAffinityMask(opener, opener_processors);
    CloseHandle(opener);
    opener = nullptr;
}
