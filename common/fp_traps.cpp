#include "common/fp_traps.h"

#include <cfenv>
#include <csignal>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace hexmarch {
namespace {

constexpr int trapped = FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

void on_fp_fault(int, siginfo_t* info, void*)
{
    // The kernel runs the handler with a fresh floating-point state, so the
    // thread goes on after the throw with the traps masked and no flag set.
    throw Fp_trap{info ? info->si_code : 0};
}

void install_handler_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = on_fp_fault;
        // SA_NODEFER: the handler leaves by throwing, never by returning, so
        // the signal must not stay blocked afterwards.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGFPE, &action, nullptr);
    });
}

}  // namespace

void enable_fp_traps()
{
    install_handler_once();
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
#if defined(__x86_64__) || defined(__i386__)
    // The denormal-operand exception has no <cfenv> name: clear its mask bit.
    _mm_setcsr(_mm_getcsr() & ~0x0100u);
#endif
}

void disable_fp_traps()
{
    fedisableexcept(trapped);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x0100u);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace hexmarch
