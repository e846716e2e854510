#include "common/fp_traps.h"

#include <cfenv>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#ifdef _WIN32
// Where a trapped thread resumes (see on_fp_fault): it throws the trap, so
// that it unwinds from the faulting instruction (the code is built with
// -fnon-call-exceptions) to the thread's outermost handler.
extern "C" [[noreturn]] void hexmarch_raise_fp_trap();
extern "C" void hexmarch_fp_trap_trampoline();

// The fault may come where the stack is not aligned for a call (a leaf
// function has none of its own), so the trampoline keeps a frame pointer,
// aligns the stack and then calls; its unwind codes restore the stack from
// the frame pointer, whatever the alignment was.
asm(R"(
    .text
    .globl hexmarch_fp_trap_trampoline
    .def hexmarch_fp_trap_trampoline; .scl 2; .type 32; .endef
    .seh_proc hexmarch_fp_trap_trampoline
hexmarch_fp_trap_trampoline:
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    andq $-16, %rsp
    subq $32, %rsp
    call hexmarch_raise_fp_trap
    int3
    .seh_endproc
)");
#endif

namespace hexmarch {
namespace {

#ifdef _WIN32
// MXCSR: the mask bits of the four trapped exceptions (denormal operand,
// division by zero, overflow, underflow) and the six sticky flags.
constexpr unsigned trap_masks = 0x0100u | 0x0200u | 0x0400u | 0x0800u;
constexpr unsigned exception_flags = 0x003Fu;

thread_local int trapped_code = 0;

bool is_fp_fault(DWORD code)
{
    switch (code) {
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
        return true;
    default:
        return false;
    }
}

LONG CALLBACK on_fp_fault(EXCEPTION_POINTERS* fault)
{
    const DWORD code = fault->ExceptionRecord->ExceptionCode;
    if (!is_fp_fault(code))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT& context = *fault->ContextRecord;
    // As on Linux the thread goes on with the traps masked and no flag set;
    // otherwise the same instruction would fault again at once.
    context.MxCsr = (context.MxCsr | trap_masks) & ~exception_flags;
    context.FltSave.MxCsr = context.MxCsr;
    trapped_code = static_cast<int>(code);
    // The thread resumes as if the faulting instruction had called the
    // trampoline; a return address one past it puts the unwinder inside the
    // instruction's own call site.
    context.Rsp -= sizeof(DWORD64);
    *reinterpret_cast<DWORD64*>(context.Rsp) = context.Rip + 1;
    context.Rip = reinterpret_cast<DWORD64>(&hexmarch_fp_trap_trampoline);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void install_handler_once()
{
    static std::once_flag once;
    std::call_once(once, [] { AddVectoredExceptionHandler(1, on_fp_fault); });
}

#else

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

#endif

}  // namespace

#ifdef _WIN32
extern "C" void hexmarch_raise_fp_trap()
{
    throw Fp_trap{trapped_code};
}

// Doubles are computed in SSE registers on x86-64, so MXCSR alone decides;
// the x87 unit, which the C library's own routines use, keeps its masks.
void enable_fp_traps()
{
    install_handler_once();
    std::feclearexcept(FE_ALL_EXCEPT);
    _mm_setcsr(_mm_getcsr() & ~(exception_flags | trap_masks));
}

void disable_fp_traps()
{
    _mm_setcsr(_mm_getcsr() | trap_masks);
    std::feclearexcept(FE_ALL_EXCEPT);
}
#else
constexpr int trapped = FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
// The denormal-operand exception has no <cfenv> name: its MXCSR mask bit.
constexpr unsigned denormal_mask = 0x0100u;

void enable_fp_traps()
{
    install_handler_once();
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~denormal_mask);
#endif
}

void disable_fp_traps()
{
    fedisableexcept(trapped);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | denormal_mask);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
}
#endif

}  // namespace hexmarch
