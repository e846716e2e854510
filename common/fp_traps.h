#pragma once
// Floating-point traps: division by zero, overflow, underflow and denormal
// operands raise a processor fault on the calling thread instead of going on
// with an infinity, zero or denormal. A signal handler (on Windows a
// vectored exception handler) turns the fault into a Fp_trap exception (the
// code is built with -fnon-call-exceptions), which the thread's outermost
// handler shows with the place's fixed text.

namespace hexmarch {

// Not an Exception: the outermost handler shows the fixed text for it.
struct Fp_trap {
    int code;  // the signal's si_code (FPE_FLTDIV, ...), on Windows the exception code
};

// First call of every thread.
void enable_fp_traps();

// Masks the four traps again on the calling thread (for code that must run
// with the platform's default behaviour, such as a test's clean-up).
void disable_fp_traps();

}  // namespace hexmarch
