// The caller's work-memory block (every byte the library uses comes from it) and the
// process-wide printer that framework messages and assertions go to.
#include <camera3a/AlUtil.h>

#include <stdint.h>

namespace {

AlPrinter g_camPrinter = nullptr;   // gfnAlAisPrinter
uint32_t g_assertCount = 0;

// Stands in for a null printer, so holders of AlPrmPrinterOpen's result can call it without a
// check.
void SilentPrinter(const char*, uintptr_t, uintptr_t, uintptr_t) {}

void Print(AlPrinter printer, const char* format, uintptr_t a0 = 0, uintptr_t a1 = 0, uintptr_t a2 = 0) {
    if (printer != nullptr) printer(format, a0, a1, a2);
}

}  // namespace

extern "C" {

// Places the bookkeeping header at the start of the caller's block, which is why ulUsed begins at
// the header's size. A block too small for the header is refused.
AlUtilWorkMem* AlUtilInitWorkMem(void* base, uint32_t size) {
    if (base == nullptr || size < sizeof(AlUtilWorkMem)) return nullptr;
    auto* mem = static_cast<AlUtilWorkMem*>(base);
    mem->ulBase = reinterpret_cast<uintptr_t>(base);
    mem->ulSize = size;
    mem->ulUsed = sizeof(AlUtilWorkMem);
    mem->pfnPrinter = nullptr;
    return mem;
}

void AlUtilSetPrinter(AlUtilWorkMem* mem, AlPrinter printer) {
    if (mem != nullptr) mem->pfnPrinter = printer;
}

// Hands out consecutive pieces from the front of the block. There is no release of single pieces,
// and the contents are not cleared.
void* AlUtilAlocMemory(AlUtilWorkMem* mem, uint32_t size, uint32_t count) {
    if (mem == nullptr) return nullptr;
    // The product needs 64 bits: 0x10000 times 0x10000 would wrap to 0 in 32 bits and appear to
    // fit.
    uint64_t want = static_cast<uint64_t>(size) * count;
    uint32_t free_bytes = mem->ulSize > mem->ulUsed ? mem->ulSize - mem->ulUsed : 0;
    if (want > free_bytes) return nullptr;
    void* p = reinterpret_cast<void*>(mem->ulBase + mem->ulUsed);
    mem->ulUsed += static_cast<uint32_t>(want);
    Print(mem->pfnPrinter, "Aloc=%dbyte,free=%dbyte,Used=%dbyte", static_cast<uintptr_t>(want),
          mem->ulSize - mem->ulUsed, mem->ulUsed);
    return p;
}

AlPrinter AlPrmPrinterOpen(AlPrinter printer) { return printer != nullptr ? printer : SilentPrinter; }

void AlCamPrinterInit(AlPrinter printer) { g_camPrinter = printer; }

// May return null, because AlCamPrinterInit stores its argument without the silent substitute.
AlPrinter AlGetCamPrinter(void) { return g_camPrinter; }

void AlPrmPrinter_Assert(AlPrinter printer, const char* file, int line, const char* message) {
    // Leaves before the counter, so only assertions handed to a printer are counted; the silent
    // printer qualifies.
    if (printer == nullptr) return;
    printer("\n*****<< Assertion >>******", 0, 0, 0);
    if (message != nullptr) printer("\n Message     :%s", reinterpret_cast<uintptr_t>(message), 0, 0);
    printer("\n File Name   :%s", reinterpret_cast<uintptr_t>(file != nullptr ? file : ""), 0, 0);
    // The step through uint32_t stops a negative line number from being sign-extended on 64-bit
    // targets.
    printer("\n Line Number :%d\n", static_cast<uintptr_t>(static_cast<uint32_t>(line)), 0, 0);
    ++g_assertCount;
}

void AlPrmPrinter_AssertUnreachable(AlPrinter printer, const char* file, int line) {
    AlPrmPrinter_Assert(printer, file, line, "The process reached an unreachable code");
}

void AlPrmPrinter_AssertUnderdevelopment(AlPrinter printer, const char* file, int line) {
    AlPrmPrinter_Assert(printer, file, line, "The process reached an under development code");
}

uint32_t AlPrmPrinter_GetAssertCount(void) { return g_assertCount; }

}  // extern "C"
